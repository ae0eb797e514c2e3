#!/usr/bin/env bash
# mandolo-cli answers in the forms that later checks rely on.
set -u
cli=$1
data=$2
deployz=$(dirname "$cli")/deployz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0 passed=0
check() { # name, then a command that must succeed
    local name=$1
    shift
    if "$@"; then echo "ok   $name"; passed=$((passed + 1)); else echo "FAIL $name"; failures=$((failures + 1)); fi
}

printf abc >abc.txt
check "crc32 prints 8 upper-case hex digits" test "$("$cli" crc32 abc.txt)" = 352441C2

cp "$data/foundation/data/book.txt" .
size=$(stat -c %s book.txt)
packed=$("$cli" lh5 encode book.txt book.lh5)
check "lh5 encode prints the packed size" test "$packed" = "$(stat -c %s book.lh5)"
check "lh5 decode gives the input back" sh -c "'$cli' lh5 decode book.lh5 $size back.txt && cmp -s book.txt back.txt"
fast=$("$cli" lh5 encode book.txt fast.lh5 --fast)
check "lh5 encode --fast is larger and reads back" sh -c "test $fast -gt $packed && '$cli' lh5 decode fast.lh5 $size back.txt && cmp -s book.txt back.txt"
check "lh5 decode of damage fails with status 1" sh -c "head -c 20 book.lh5 >cut.lh5; '$cli' lh5 decode cut.lh5 99999999 x 2>/dev/null; test \$? -eq 1"

cat >dump.txt <<'DUMP'
#rFlags 5
#rIDSize 1
#rRecordId 4
#rSerial 3
#rVersion 12345
#rV1 0
#rV2 7
#rXDataSize 2
#lines 3
#XData ab0d
1	Erwtensoep\1Rookworst\2ui \\ x
2	tweede\1
0	\x05tab	hier €
DUMP
check "rx pack builds a container" "$cli" rx pack dump.txt a.rx
check "rx dump gives the same form back" sh -c "'$cli' rx dump a.rx | cmp -s - dump.txt"
check "rx pack --store stores" sh -c "'$cli' rx pack dump.txt b.rx --store && '$cli' rx dump b.rx | cmp -s - dump.txt"
check "rx check says ok" test "$("$cli" rx check a.rx)" = ok
printf 'Rx.2 but broken' >bad.rx
check "rx check prints the reason and fails" sh -c "test \"\$('$cli' rx check bad.rx)\" = \"invalid rx header  $work/bad.rx\""
check "folder parameters go anywhere" sh -c "'$cli' rx check --xdatapath /tmp a.rx /XPath=/tmp >/dev/null"
check "unknown commands fail with status 1" sh -c "'$cli' nonsense 2>/dev/null; test \$? -eq 1"

export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
check "settings set and get" sh -c "'$cli' settings set 200 3 'hallo wereld' && test \"\$('$cli' settings get 200 3)\" = 'hallo wereld'"
check "settings show lists folders and lines" sh -c "'$cli' settings show | grep -qx 'instellingenbestand: $work/data/Mandolo/mandolo.config.rx' && '$cli' settings show | grep -q '^200	3	hallo wereld$'"
check "settings get of an absent setting fails" sh -c "'$cli' settings get 9 0 2>/dev/null; test \$? -eq 1"
check "per-user settings go to the per-user file" sh -c "ls '$work'/config/Korvane/mandolo*.local.rx >/dev/null"
mkdir -p portable/Data
check "a Data folder beside the program makes it portable" sh -c "'$cli' settings show --xpath portable | grep -qx 'gegevensmap: $work/portable/Data/'"
check "a data folder given alone keeps the per-user settings" sh -c "'$cli' settings show --xdatapath portable/Data | grep -qx 'instellingenbestand: $work/data/Mandolo/mandolo.config.rx'"

mkdir -p kitchen/Data
cp "$deployz"/* kitchen/Data/
k="--xdatapath $work/kitchen/Data"
check "books lists the sample book" sh -c "'$cli' books $k | grep -q '^46000.5	Hollandse pot	Mandolo	17$'"
check "dishes filters by words" sh -c "test \"\$('$cli' dishes stamppot boeren $k)\" = '46000.5	2	Boerenkool stamppot	4'"
check "plan add puts a dish on the planning" sh -c "'$cli' plan add 46000.5 1 8 $k | grep -q '^dish	Erwtensoep	8 personen	46000.5	1$'"
check "plan add of an unknown dish fails" sh -c "'$cli' plan add 46000.5 999 $k 2>/dev/null; test \$? -eq 1"
check "needs add adds an extra need" sh -c "'$cli' needs add Melk 1 l $k | grep -q '^Melk	1 l$'"
check "shoplist walks shop and areas" sh -c "'$cli' shoplist --save $k > list.txt && head -1 list.txt | grep -qx '== Basislijst' && grep -qx 'Spliterwten	666,67 g' list.txt && grep -qx 'Melk	1 L' list.txt && test -f kitchen/Data/sldata.rx"
# A list corrected by hand in the program (kept in Menus.rx) no longer follows the planning: said on standard error,
# and --new computes it anew.
"$cli" rx dump kitchen/Data/Menus.rx | sed 's/^1\t1\\11\\1\([0-9.]*\)$/1\t1\\11\\1\1\\11/' >kept.dump
printf '10\t\\1\\1Kaarsen\\15 stuks\n' >>kept.dump
sed -i 's/^#lines .*/#lines '"$(grep -c '^[0-9]' kept.dump)"'/' kept.dump
"$cli" rx pack kept.dump kitchen/Data/Menus.rx >/dev/null
check "a kept list is printed as kept and says so; --new computes it from the planning" sh -c "'$cli' shoplist $k >kept.txt 2>kept.err && grep -qx 'Kaarsen	5 stuks' kept.txt && ! grep -q Spliterwten kept.txt && grep -q 'shoplist --new' kept.err && '$cli' shoplist --new $k 2>new.err | grep -q '^Spliterwten' && test ! -s new.err && '$cli' shoplist $k 2>again.err | grep -q '^Spliterwten' && test ! -s again.err"
check "plan add takes a book's short name or file name for its key" sh -c "'$cli' plan add hp 2 $k | grep -q '^dish	Boerenkool stamppot	' && '$cli' plan add Kookboek.brx 3 $k | grep -q '^dish	Hutspot met klapstuk	' && '$cli' plan add kookboek 3 $k >/dev/null"

check "render dish writes the dish page" sh -c "'$cli' render dish 46000.5 1 $k -o dish.htm && grep -q 'itemprop=.name.>Erwtensoep</h1>' dish.htm && ! grep -q 'window.print()\"' dish.htm && '$cli' render dish 46000.5 1 --print $k | grep -q 'onload=\"window.print()\"'"
printf '<p>#dishname# voor #dishqty#</p>' >own.htm
check "render dish takes any template file" sh -c "test \"\$('$cli' render dish 46000.5 2 --persons 2 --template ./own.htm $k)\" = '<p>Boerenkool stamppot voor 2 personen</p>'"
check "render menu and shoplist" sh -c "'$cli' render menu $k | grep -q 'Erwtensoep' && '$cli' render shoplist --template slist_cloud $k | grep -q 'Spliterwten'"
check "render of an unknown special menu fails" sh -c "'$cli' render menu --special Kerst $k 2>/dev/null; test \$? -eq 1"

check "dish export writes a dish file" sh -c "'$cli' dish export hp 1 $work/erwtensoep.drx $k && test -s erwtensoep.drx"
check "book new makes a book of your own" sh -c "'$cli' book new 'Mijn keuken' Ik $k > new.txt && grep -q '^Book_(.*).brx	[0-9.]*$' new.txt && '$cli' books $k | grep -q '	Mijn keuken	Ik	0$'"
check "dish import adds it to that book with the next number" sh -c "test \"\$('$cli' dish import erwtensoep.drx --book \$(cut -f2 new.txt) $k | cut -f2-)\" = '1	Erwtensoep' && '$cli' books $k | grep -q '	Mijn keuken	Ik	1$'"
check "dish import of a file that is no dish fails" sh -c "'$cli' dish import abc.txt --book hp $k 2>/dev/null; test \$? -eq 1"
check "the sample book is published: nothing is imported into it" sh -c "'$cli' dish import erwtensoep.drx --book hp $k 2>&1 | grep -q 'niet wijzigbaar' && '$cli' import '$data/kitchen/data/three.mmf' --book hp $k 2>&1 | grep -q 'niet wijzigbaar'"

cat >page.htm <<'PAGE'
<html><head><script type="application/ld+json">{"@type":"Recipe","name":"Uiensoep","recipeYield":"2 porties",
"recipeIngredient":["3 uien, in ringen","1 l bouillon","snufje liefde"],"recipeInstructions":"Fruit de uien."}</script></head></html>
PAGE
check "import --dry-run tells each line and stores nothing" sh -c "'$cli' import page.htm --book \$(cut -f2 new.txt) --dry-run $k > dry.txt && grep -qx 'dish	Uiensoep	2' dry.txt && grep -q '^  ok	3 uien, in ringen	3 Ui	in ringen$' dry.txt && grep -q '^  nieuw	1 l bouillon	1 l bouillon' dry.txt && '$cli' books $k | grep -q '	Mijn keuken	Ik	1$'"
check "import of a MealMaster file stores its three dishes" sh -c "'$cli' import '$data/kitchen/data/three.mmf' --book \$(cut -f2 new.txt) $k | grep -c '^stored' | grep -qx 3 && '$cli' books $k | grep -q '	Mijn keuken	Ik	4$' && '$cli' dishes pancakes $k | grep -q 'Pancakes'"
check "import into an unknown book or of a page without a recipe fails" sh -c "! '$cli' import page.htm --book geen $k 2>/dev/null && ! '$cli' import own.htm --book \$(cut -f2 new.txt) $k 2>/dev/null"

# The program's own dish pages carry their recipe: imported again, every product is one the catalogue has.
mkdir -p own
"$cli" dishes $k | awk -F'\t' '$1 == "46000.5" {print $2}' | while read -r n; do "$cli" render dish 46000.5 "$n" -o "own/$n.htm" $k; done
check "the sample's own dish pages import with no new product" sh -c "ls own/*.htm | wc -l | grep -qx 17 && '$cli' import own/*.htm --book \$(cut -f2 new.txt) --dry-run $k > own.txt && grep -q '	nieuwe producten 0	' own.txt && grep -q '	geïmporteerd 17	' own.txt"

mkdir -p saved/soep_files && cp "$(dirname "$cli")/pictures/LOGO.png" saved/soep_files/foto.png
printf '<html><script type="application/ld+json">{"@type":"Recipe","name":"Fotosoep","image":"soep_files/foto.png","recipeIngredient":["1 ui"]}</script></html>' >saved/soep.htm
check "a saved page's picture beside it comes along" sh -c "'$cli' import saved/soep.htm --book \$(cut -f2 new.txt) $k | grep '^stored' | cut -f3 > nr.txt && '$cli' dish export \$(cut -f2 new.txt) \$(cat nr.txt) foto.drx $k && '$cli' rx dump foto.drx | grep -q '^5	png'"

check "a product keeps its packs, prices and weights, and refuses what it cannot read" sh -c "'$cli' product set Bloem pack 'pak 1 kg @ 1,49' $k && '$cli' product set Bloem pack 'zak 500 g' $k && '$cli' product set Bloem price '500 g @ 0,89' $k && '$cli' product set Bloem density 0,55 $k && '$cli' product show Bloem $k > bloem.txt && grep -qx 'verpakking	pak 1 kg @ 1,49' bloem.txt && grep -qx 'verpakking	zak 500 g @ 0,89' bloem.txt && grep -qx 'dichtheid	0,55 g/ml' bloem.txt && ! '$cli' product set Bloem price '2 kg @ 3' $k 2>/dev/null && ! '$cli' product set Bloem pack 'pak' $k 2>/dev/null && ! '$cli' product set Nergens density 1 $k 2>/dev/null"
check "stock adds up in its own unit, by the product's facts, and a staple is always in the house" sh -c "'$cli' stock set Bloem 750 g $k && '$cli' stock add Bloem 1 kg $k && '$cli' stock add Bloem 1 cup $k && '$cli' stock staple Zout on $k && '$cli' stock show $k > stock.txt && grep -qx 'Bloem	1.882 g	' stock.txt && grep -qx 'Zout		altijd in huis' stock.txt && ! '$cli' stock add Bloem 1 bol $k 2>/dev/null && '$cli' stock add Bloem -5 kg $k && ! '$cli' stock show $k | grep -q '^Bloem'"
printf 'name,ingredients\nKwarkbollen,200 g kwarkbollen\n' >kwark.csv
check "stock and facts of an imported product without an area are kept" sh -c "'$cli' import kwark.csv --book \$(cut -f2 new.txt) $k >/dev/null && '$cli' stock set kwarkbollen 3 stuks $k && '$cli' product set kwarkbollen piece-weight 40 $k && '$cli' product show kwarkbollen $k > kwark.txt && grep -q '^voorraad	3 stuks' kwark.txt && grep -q '^gewicht per stuk	40 g' kwark.txt"

check "a line sent to another shop is listed under that shop alone; an unknown shop is refused" sh -c "'$cli' shops multi on $k && '$cli' shops set 2 on $k && '$cli' needs add Bloem 1 kg $k && '$cli' shoplist shop Bloem 'Winkel 2' $k && '$cli' shoplist $k > shops.txt && sed -n '/^== Winkel 2/,\$p' shops.txt | grep -q '^Bloem' && test \$(grep -c '^Bloem' shops.txt) -eq 1 && ! '$cli' shoplist shop Bloem Nergens $k 2>/dev/null && '$cli' shops show $k | grep -qx 'multi	on'"

mkdir -p alone && cp "$cli" alone/
check "the data tools answer at once; a kitchen command without the program of all commands fails with the reason" sh -c "alone/mandolo-cli crc32 abc.txt | grep -qx 352441C2 && ! alone/mandolo-cli books 2>err.txt && grep -q 'kan .*mandolo-cli-all niet starten' err.txt"

# The list's figures are the same wherever it is read: printed, on the browser's page, the phone's and the preview.
mkdir -p same/Data
same="--xdatapath $work/same/Data"
same_figures() {
    "$cli" plan add 46000.5 1 4 $same >/dev/null && "$cli" plan add 46000.5 16 3 $same >/dev/null &&
        "$cli" needs add Tomaten 2 blik $same >/dev/null && "$cli" stock set Tomaten 1 kg $same &&
        "$cli" stock staple Augurken on $same && "$cli" product set Ui pack 'bakje 300 g @ 1,20' $same &&
        "$cli" shoplist --new $same >same.txt || return 1
    grep -q '^Ui	[0-9]* bakjes (300 g) — nodig ' same.txt && grep -q '^Augurken	' same.txt || return 1
    local price
    price=$(grep '^TOTAAL' same.txt | cut -f2)
    case $price in "geschat € "*,[0-9][0-9]) ;; *) return 1 ;; esac
    for t in slist_browser slist_cloud slist_viewer; do
        "$cli" render shoplist --template $t -o same.htm $same || return 1
        grep -qF "$price" same.htm || return 1
        grep -v '^==\|^--\|^TOTAAL\|^MEMO' same.txt | while IFS='	' read -r name qty; do
            grep -qF "$name" same.htm && grep -qF "$qty" same.htm || { echo "$t: $name $qty" >&2; exit 1; }
        done || return 1
    done
}
check "the list says the same figures printed and on every page" same_figures
check "stock reads amounts as everywhere else and knows its units" sh -c "'$cli' stock set Ui 1 1/2 $same && '$cli' stock show $same | grep -qx 'Ui	1,5 stuks	' && '$cli' stock set Ui ½ kg $same && '$cli' stock show $same | grep -qx 'Ui	0,5 kg	' && ! '$cli' stock set Ui 2 xyz $same 2>/dev/null && '$cli' stock show $same | grep -qx 'Ui	0,5 kg	'"
check "a product only the plan names is made in the catalogue for its stock and facts" sh -c "'$cli' needs add Snoezelgehakt 750 g $same >/dev/null && '$cli' stock set Snoezelgehakt 1 pak $same | grep -qx 'nieuw product	Snoezelgehakt	Slagerij' && '$cli' product set Snoezelgehakt unit-weight 'pak 500 g' $same && '$cli' product show Snoezelgehakt $same | grep -qx 'voorraad	1 pak' && ! '$cli' stock set Nergensnietgehakt 1 $same 2>/dev/null"

echo "$passed passed, $failures failed"
exit $((failures > 0))
