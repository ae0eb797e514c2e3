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
# The user guide as the service serves it: its pages beside their pictures.
mkdir -p "$pages/help"
cp "$here/../../../src/documents/help/"*.htm "$pictures/"*.png "$pages/help/"
# On the service the cloud page finds its heading picture next to it.
cp "$pictures/LOGO.png" "$pages/head_nl.png"

node "$here/pages_test.mjs" "$modules" "$pages"
