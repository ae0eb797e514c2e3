#!/usr/bin/env bash
# The data folder under mandolo-cli: one writer at a time, failed saves reach the caller, readers write nothing,
# damaged files are named and kept, and what killed saves leave behind is cleared.
#   data_folder_test.sh MANDOLO-CLI SANITIZED(0|1)
set -u
cli=$1
sanitized=${2:-0}
deployz=$(dirname "$cli")/deployz
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
passed=0 failures=0
check() { # name, then a command that must succeed
    local name=$1
    shift
    if "$@"; then
        echo "ok   $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}
# A portable program folder with the sample data; the tests below take it as "$k".
fresh() {
    rm -rf prog
    mkdir -p prog/Data
    cp "$deployz"/* prog/Data/
}
k="--xpath $work/prog"
dishes() { "$cli" plan show $k 2>/dev/null | grep -c '^dish'; }
# Holds the data folder's lock as KIND (desktop or tool) for SECONDS, the way the programs do.
hold() {
    : >prog/Data/.mandolo.lock
    (
        exec 9<>prog/Data/.mandolo.lock
        flock -x 9
        printf '%s %s\n' "$1" "$BASHPID" >&9
        touch held
        sleep "$2"
    ) &
    while [ ! -e held ]; do sleep 0.01; done
    rm -f held
}

# ---- one writer ----
fresh
"$cli" plan day $k >/dev/null
adds() { for _ in $(seq 1 25); do "$cli" plan add 46000.5 1 $k >/dev/null || echo lost; done; }
adds >a.out &
adds >b.out &
wait
check "two mandolo-cli changing at once lose nothing" test "$(dishes)" = 50 -a ! -s a.out -a ! -s b.out

hold desktop 30
holder=$!
start=$(date +%s)
"$cli" plan add 46000.5 1 $k >/dev/null 2>err.txt
status=$?
check "a change is refused at once while the desktop program holds the folder" \
    sh -c "test $status = 1 && test \$(( \$(date +%s) - $start )) -lt 5 && grep -q 'in gebruik door het programma Mandolo' err.txt"
check "reading goes on while the desktop program holds the folder" test "$(dishes)" = 50
kill $holder
wait $holder 2>/dev/null

hold tool 1
check "a change waits for another mandolo-cli" sh -c "'$cli' plan add 46000.5 1 $k >/dev/null && test \$('$cli' plan show $k | grep -c '^dish') = 51"
wait

# ---- failures reach the caller ----
# A file size limit of 0 stands in for a full disk (SIGXFSZ ignored, so the write fails with an error). It limits
# every regular file, so standard error reaches err.txt through a pipe; standard output is dropped.
full() {
    (trap '' XFSZ && ulimit -f 0 && "$@" 2>&1 >/dev/null) | cat >err.txt
    return "${PIPESTATUS[0]}"
}
full "$cli" plan add 46000.5 1 $k
check "plan add on a full disk fails with status 1 and says why" sh -c "test $? = 1 && grep -q 'Menus.rx' err.txt"
check "the failed change is not there afterwards" test "$(dishes)" = 51
full "$cli" needs add Zout 1 pak $k
check "needs add on a full disk fails with status 1" test $? = 1
full "$cli" settings set 20 1 x $k
check "settings set on a full disk fails with status 1 and says why" sh -c "test $? = 1 && grep -q 'niet bewaard: bestand te groot' err.txt"
touch notafolder
XDG_CONFIG_HOME=$work/notafolder "$cli" settings set 200 1 x $k 2>err.txt
check "a per-user setting that cannot be stored fails with status 1" sh -c "test $? = 1 && test -s err.txt"

# ---- readers write nothing ----
# A book that uses a product new to the catalogue and without a shop area: such products are never stored, so
# reading must not try to.
"$cli" rx dump prog/Data/Kookboek.brx | sed 's/^8\t\\13\\1Rookworst$/8\t\\1\\1Rookworst/; s/Rookworst/Rookworst mager/' >book.dump
"$cli" rx pack book.dump prog/Data/Kookboek.brx >/dev/null
snapshot() { (cd prog && find . -type f -printf '%p %s %T@\n' | sort); }
readers=("books" "dishes soep" "plan show" "needs show" "shoplist" "render menu" "render shoplist")
before=$(snapshot)
sleep 0.01
for command in "${readers[@]}"; do "$cli" $command $k >/dev/null 2>&1; done
check "commands that only read leave every file as it was" test "$(snapshot)" = "$before"
readers_ok=1
for command in "${readers[@]}"; do
    full "$cli" $command $k && test ! -s err.txt || { readers_ok=0; echo "  $command: $(cat err.txt)"; }
done
check "commands that only read succeed without a word where nothing can be written" test $readers_ok = 1

# ---- damaged files ----
printf 'Rx.2 but broken' >prog/Data/Menus.rx
"$cli" plan show $k >/dev/null 2>err.txt
check "a damaged Menus.rx is named on standard error" grep -q 'Menus.rx' err.txt
"$cli" plan day $k >/dev/null 2>&1
check "a damaged Menus.rx is kept aside before it is written over" \
    sh -c "test \"\$(cat prog/Data/Menus.rx.damaged)\" = 'Rx.2 but broken' && '$cli' rx check prog/Data/Menus.rx >/dev/null"
head -c 1500 prog/Data/Kookboek.brx >short.brx && cp short.brx prog/Data/Kookboek.brx
"$cli" books $k >/dev/null 2>err.txt
check "books fails with status 1 and names a damaged book" sh -c "test $? = 1 && grep -q 'Kookboek.brx' err.txt"

# ---- what killed saves leave ----
fresh
dead=999999
while kill -0 $dead 2>/dev/null; do dead=$((dead - 1)); done
touch "prog/Data/.Menus.rx.$dead.Ab12Cd" prog/Data/.sap.rx.Xy98Zw "prog/Data/.Menus.rx.$$.Live01" \
    "prog/.mandolo.config.rx.$dead.Qr45St"
"$cli" plan day $k >/dev/null
check "a changing command clears temporary files of saves that were killed" \
    sh -c "test ! -e 'prog/Data/.Menus.rx.$dead.Ab12Cd' -a ! -e prog/Data/.sap.rx.Xy98Zw -a ! -e 'prog/.mandolo.config.rx.$dead.Qr45St'"
check "a temporary file of a running save stays" test -e "prog/Data/.Menus.rx.$$.Live01"

# ---- sizes no input can give ----
printf 'abcdefghij' >ten.txt
"$cli" lh5 encode ten.txt ten.lh5 >/dev/null
"$cli" lh5 decode ten.lh5 4294967296 out.bin 2>err.txt
check "lh5 decode refuses a size its input cannot give" sh -c "test $? = 1 && grep -q 'ongeldige grootte' err.txt && test ! -e out.bin"
if [ "$sanitized" != 1 ]; then # the sanitizers need more address space than this limit
    (ulimit -v 300000 && "$cli" lh5 decode "$deployz/Kookboek.brx" 3000000000 out.bin 2>err.txt)
    check "lh5 decode without the memory for SIZE fails with a message" sh -c "test $? = 1 && grep -q 'onvoldoende geheugen' err.txt"
fi

echo "$passed passed, $failures failed"
exit $((failures > 0))
