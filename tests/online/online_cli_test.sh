#!/usr/bin/env bash
# A fresh data folder against the stand-in service, through mandolo-cli: it receives the deploy books, sees a new
# book in the web list, gets a published book's new revision while keeping the person's stars, sends the cloud copy
# that a browser then opens from the service, shows the guide, and mails a dish into the outbox.
#   online_cli_test.sh MANDOLO_CLI MANDOLO_SERVICE DEPLOYZ_DIR
set -u
cli=$1 service=$2 deployz=$3
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid"; rm -rf "$work"' EXIT
failures=0 passed=0
check() {
    local name=$1
    shift
    if "$@"; then echo "ok   $name"; passed=$((passed + 1)); else echo "FAIL $name"; failures=$((failures + 1)); fi
}
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share
mkdir -p "$work/root/books" "$work/prog" "$work/data"

# A published book (read-only flag in its header) at revision $2, its first dish called $3.
publish() {
    "$cli" rx dump "$deployz/Kookboek.brx" |
        sed -e "s/^1\t1\\\\11\\\\1\\\\1/1\t1\\\\11\\\\11\\\\1/" -e "s/\\\\146000\$/\\\\1$2/" \
            -e "0,/^2\t1\\\\1Erwtensoep/s//2\t1\\\\1$3/" >"$work/book.dump"
    "$cli" rx pack "$work/book.dump" "$1" >/dev/null
}
publish "$work/root/books/Kookboek.brx" 46000 Erwtensoep
publish "$work/root/books/Nieuw.brx" 46300 Linzensoep
# Offered, but not published (the read-only flag cleared): never "new".
"$cli" rx dump "$deployz/Kookboek.brx" | sed "s/^1\t1\\\\11\\\\11\\\\1/1\t1\\\\11\\\\1\\\\1/" >"$work/own.dump"
"$cli" rx pack "$work/own.dump" "$work/root/books/Eigen.brx" >/dev/null
printf 'slist_rx_url={base}cloud.php\nslist_htm_url={base}cloud.php\nmail_url={base}mail.php\nbooks_url={base}books/booklist.rx\nmemo_url={base}memo.php\nbooks_deploy=Kookboek.brx\n' >"$work/root/params.txt"
printf '1 Welkom bij Mandolo\n' >"$work/root/messages.txt"

"$service" --root "$work/root" --listen 127.0.0.1:0 >"$work/service.log" 2>&1 &
pid=$!
for _ in $(seq 50); do grep -q listening "$work/service.log" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/service.log")
m=(--xpath "$work/prog" --xdatapath "$work/data")
"$cli" "${m[@]}" settings set 40 0 "http://127.0.0.1:$port/wad.php"

check "a fresh data folder receives the deploy books and sees the new one" sh -c \
    "'$cli' ${m[*]} books web > '$work/web.txt' && test -f '$work/data/Kookboek.brx' &&
     grep -q '^local	Kookboek.brx' '$work/web.txt' && grep -q '^new	Nieuw.brx' '$work/web.txt' &&
     grep -q '^available	Eigen.brx' '$work/web.txt'"
check "messages come from the service" sh -c "'$cli' ${m[*]} messages | grep -qx '1	Welkom bij Mandolo'"

# The person gives the first dish four stars, then the service publishes a new revision.
"$cli" rx dump "$work/data/Kookboek.brx" | sed 's/^2\t1\\1Erwtensoep\\16\\1Soep\\2Winter\\13$/&\\14/' >"$work/rated.dump"
"$cli" rx pack "$work/rated.dump" "$work/data/Kookboek.brx" >/dev/null
publish "$work/root/books/Kookboek.brx" 46100 'Erwtensoep met roggebrood'
check "an update of a published book keeps the stars" sh -c \
    "'$cli' ${m[*]} books web >/dev/null && '$cli' rx dump '$work/data/Kookboek.brx' |
     grep -q '^2	1\\\\1Erwtensoep met roggebrood\\\\16\\\\1Soep\\\\2Winter\\\\13\\\\14'"
check "a new book is downloaded" sh -c "'$cli' ${m[*]} books download Nieuw.brx | grep -qx 'downloaded	Nieuw.brx'"

"$cli" "${m[@]}" plan add 46000.5 1 4 >/dev/null
check "the cloud copy opens in a browser from the service" sh -c \
    "'$cli' ${m[*]} cloud > '$work/cloud.txt' && grep -qx 'De boodschappenlijst staat in de cloud.' '$work/cloud.txt' &&
     curl -sf \"\$(tail -1 '$work/cloud.txt')\" | grep -q 'Spliterwten'"
# The phones' ticks: taken for the list version the service keeps, newest change per item; a change for another list
# is not taken, and a damaged item in the kept file costs only itself.
page=$(tail -1 "$work/cloud.txt")
sync=${page%/*}/sync
list=$(curl -sf "$page" | sed -n 's/.*data-list="\([^"]*\)".*/\1/p')
# The phone names the onions' line by its id, which stays when its amount changes.
ui=$(curl -sf "$page" | sed -n 's/.*data-id="\([^"]*\)"><label><input type="checkbox"><span class="what"><b>Ui<\/b>.*/\1/p')
tick() { curl -sf -H 'Content-Type: application/json' -d "{\"list\":\"$1\",\"phone\":\"$2\",\"changes\":[{\"key\":\"${5:-$ui}\",\"done\":$3,\"time\":$4,\"phone\":\"$2\"}]}" "$sync"; }
check "a phone's tick is taken, an older one of another phone is not, one for another list neither" sh -c \
    "test -n '$list' && test -n '$ui' && $(declare -f tick); sync='$sync'; ui='$ui';
     tick '$list' a true 20 | grep -q '\"done\":true' && tick '$list' b false 10 | grep -q '\"done\":true' &&
     ! tick oud c false 30 | grep -q booked && '$cli' ${m[*]} cloud ticks | grep -q '^Ui	'"
# What no phone of the list can mean is refused and said so: a time far ahead of the clock would pin an item for good,
# and keys that are no line of the list would fill it; a real tick after four thousand bogus ones is still taken.
python3 -c "import json; print(json.dumps({'list': '$list', 'phone': 'x', 'changes': [{'key': 'p%016x' % k, 'done': True, 'time': 5, 'phone': 'x'} for k in range(4100)]}))" >"$work/bogus.json"
check "a tick from the future or of no line of the list is refused, and the list stays open to real ones" sh -c \
    "$(declare -f tick); sync='$sync'; ui='$ui';
     tick '$list' z true 9223372036854775807 | grep -q '\"refused\":\[{\"key\":\"$ui\",\"why\":\"tijd in de toekomst\"}\]' &&
     curl -sf -H 'Content-Type: application/json' -d '@$work/bogus.json' '$sync' | grep -c 'geen regel van de lijst' | grep -qx 1 &&
     tick '$list' a true 19 | grep -q '\"$ui\":{\"done\":true' &&
     test \"\$(curl -s -o /dev/null -w '%{http_code}' -H 'Content-Type: application/json' -d '[[[[[[[[[[[' '$sync')\" = 400"
ticks=$(ls "$work"/root/users/*/cloud/ticks.json)
sed -i 's/}}}$/},"kapot":{"key":"kapot"}}}/' "$ticks"
check "a damaged item of the kept ticks is left out, the rest kept" sh -c \
    "$(declare -f tick); sync='$sync'; ui='$ui'; tick '$list' a true 21 | grep -q '$ui' && ! grep -q kapot '$ticks'"
# What the service cannot keep (here a folder stands where it writes) is refused, never answered as kept: the phone
# keeps its change, the program says why.
cloud=${ticks%/*}
mkdir "$cloud/ticks.json.new"
check "a tick or a list the service cannot keep is refused" sh -c \
    "$(declare -f tick); sync='$sync'; ui='$ui'; ! tick '$list' a false 22 && grep -q '\"time\":21' '$ticks' &&
     ! '$cli' ${m[*]} cloud 2>'$work/cloud.err' && grep -q 'niet bewaard' '$work/cloud.err'"
rmdir "$cloud/ticks.json.new"
# A new list: what a phone ticked on the old one while it was away (in the shop, no network) and sends only now is
# kept for that list, not put on the new one, and the program reads it; a list the service never knew is refused.
"$cli" "${m[@]}" needs add Koffie 1 pak >/dev/null
"$cli" "${m[@]}" cloud >"$work/cloud2.txt"
check "a late tick of the previous list is booked for it and read by the program" sh -c \
    "$(declare -f tick); sync='$sync'; ui='$ui';
     tick '$list' a true 40 p00000000000000aa | grep -q '\"booked\":true' &&
     ! tick onbekend a true 41 | grep -q booked && grep -q '\"late\":{\"p00000000000000aa\"' '$ticks' &&
     ! grep -q '\"items\":{\"p00000000000000aa' '$ticks' && tick '$list' a true 42 | grep -q booked &&
     '$cli' ${m[*]} cloud ticks | grep -q '^Ui	'"
check "the service shows the program's guide and its pictures to a browser" sh -c \
    "curl -sf http://127.0.0.1:$port/help/ | grep -q 'Aan de slag' &&
     curl -sf http://127.0.0.1:$port/help/planning.htm | grep -q 'Klaar!' &&
     curl -sf http://127.0.0.1:$port/help/LOGO.png | head -c 4 | grep -q PNG &&
     ! curl -sf http://127.0.0.1:$port/help/weg.htm >/dev/null"
# A recipe page of another site and its picture: fetched without the user's token, the picture kept with the dish.
mkdir -p "$work/root/site"
cp "$deployz/../pictures/LOGO.png" "$work/root/site/soep.png"
printf '<html><head><script type="application/ld+json">{"@type":"Recipe","name":"WebSoep","image":"soep.png","recipeIngredient":["2 uien"]}</script></head></html>' >"$work/root/site/soep.htm"
own=$("$cli" "${m[@]}" book new "Van het web" | cut -f2)
check "a recipe page is imported with its picture" sh -c \
    "'$cli' ${m[*]} import http://127.0.0.1:$port/site/soep.htm --book $own | grep -q '^stored' &&
     '$cli' ${m[*]} dish export $own 1 '$work/websoep.drx' && '$cli' rx dump '$work/websoep.drx' | grep -q '^5	png'"
check "a page that is not there fails the import" sh -c "! '$cli' ${m[*]} import http://127.0.0.1:$port/site/weg.htm --book $own 2>/dev/null"
"$cli" "${m[@]}" render dish 46000.5 1 -o "$work/dish.htm"
check "a dish is mailed into the outbox" sh -c \
    "'$cli' ${m[*]} mail '$work/dish.htm' --to kok@example.nl --kind 3 | grep -qx 'Mail verzonden' &&
     grep -qx 'Subject: Mandolo: Gerecht' '$work'/root/outbox/*/mail.txt"

# The service may end the program: it stops with status 1 after saving what it holds.
"$cli" "${m[@]}" plan text "Nog boodschappen doen" >/dev/null
printf 'halt=1\n' >"$work/root/params.txt"
check "halt from the service ends the run with status 1" sh -c \
    "'$cli' ${m[*]} service params --force 1 >/dev/null 2>&1; test \$? -eq 1 &&
     '$cli' ${m[*]} plan show | grep -qx 'text	Nog boodschappen doen'"

echo "$passed passed, $failures failed"
exit $((failures > 0))
