#!/usr/bin/env bash
# Renders every page kind of the sample data with mandolo-cli (the browser and print pages, the previews the program
# shows, the phone list) beside the user guide, and opens them in headless Chromium.
#   pages_test.sh MANDOLO_CLI DEPLOYZ_DIR PICTURES_DIR NODE_MODULES_DIR
# Exits 77 (skipped) when Chromium, Node.js 20 or the test's node modules are not there.
set -euo pipefail
cli=$1 deployz=$2 pictures=$3 modules=$4
here=$(cd "$(dirname "$0")" && pwd)

. "$here/browser_test_setup.sh"
data=$work/data
pages=$work/pages
mkdir -p "$data" "$pages"
cp "$deployz"/* "$data/"
run() { "$cli" --xdatapath "$data" "$@" >/dev/null; }
run plan day
run plan add 46000.5 1 3
run plan text "Zaterdag uit eten"
run plan day
run plan add 46000.5 9 2
run needs add "Koffie" 1 pak
for print in "" --print; do
    suffix=${print:+_print}
    "$cli" --xdatapath "$data" render dish 46000.5 1 $print -o "$pages/dish_browser$suffix.htm"
    "$cli" --xdatapath "$data" render menu $print -o "$pages/menu_browser$suffix.htm"
    "$cli" --xdatapath "$data" render shoplist $print -o "$pages/slist_browser$suffix.htm"
done
"$cli" --xdatapath "$data" render shoplist --template slist_cloud -o "$pages/slist_cloud.htm"
"$cli" --xdatapath "$data" render shoplist --template slist_viewer -o "$pages/slist_viewer.htm"
"$cli" --xdatapath "$data" render dish 46000.5 1 --template dish_viewer -o "$pages/dish_viewer.htm"
# The same pages in every setting that changes their look: memo lines shown, several shops, what is in the house,
# prices of packs (each shop's part and the whole), and lines of one product that cannot be added up.
all=$work/data-all
mkdir -p "$all"
cp "$deployz"/* "$all/"
runall() { "$cli" --xdatapath "$all" "$@" >/dev/null; }
runall settings set 6 0 1
runall plan add 46000.5 1 3
runall plan add 46000.5 9 2
runall needs add Tomaten 2 blik
runall needs add Tomaten 500 g
runall product set Rookworst list memo
runall product set Ui pack "net 1 kg @ 1,29"
runall product set Eieren pack "doos 6 @ 2,10"
runall stock set Winterpeen 1 kg
runall stock staple Rijst on
runall shops set 1 on
runall shops multi on
runall shops area 1 Zuivel on
for print in "" --print; do
    suffix=${print:+_print}
    "$cli" --xdatapath "$all" render shoplist $print -o "$pages/slist_browser_all$suffix.htm"
done
"$cli" --xdatapath "$all" render shoplist --template slist_cloud -o "$pages/slist_cloud_all.htm"
"$cli" --xdatapath "$all" render shoplist --template slist_viewer -o "$pages/slist_viewer_all.htm"
"$cli" --xdatapath "$all" render menu -o "$pages/menu_browser_all.htm"
for page in slist_browser_all slist_cloud_all slist_viewer_all; do
    for seen in MEMO Rookworst "In huis" Rijst "geschat €" Tomaten; do
        grep -q "$seen" "$pages/$page.htm" || { echo "$page.htm lacks $seen"; exit 1; }
    done
done
# The user guide as the service serves it: its pages beside their pictures.
mkdir -p "$pages/help"
cp "$here/../../../src/documents/help/"*.htm "$pictures/"*.png "$pages/help/"
# On the service the cloud page finds its heading picture next to it.
cp "$pictures/LOGO.png" "$pages/head_nl.png"

node "$here/pages_test.mjs" "$modules" "$pages"
