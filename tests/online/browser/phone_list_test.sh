#!/usr/bin/env bash
# The phone list against the stand-in service in headless Chromium: it keeps working while the service is away, its
# changes reach the service and a second phone when it is back, and it does so over HTTPS too.
#   phone_list_test.sh MANDOLO_CLI MANDOLO_SERVICE DEPLOYZ_DIR NODE_MODULES_DIR
# Exits 77 (skipped) when Chromium, Node.js 20, openssl or the test's node modules are not there.
set -euo pipefail
cli=$1 service=$2 deployz=$3 modules=$4
here=$(cd "$(dirname "$0")" && pwd)

command -v openssl >/dev/null || { echo "openssl is not installed"; exit 77; }
. "$here/../../documents/browser/browser_test_setup.sh"
mkdir -p "$work/data" "$work/root"
cp "$deployz"/* "$work/data/"
run() { "$cli" --xdatapath "$work/data" "$@" >/dev/null; }
run plan day
run plan add 46000.5 1 4
run plan add 46000.5 9 2
run plan add 46000.5 3 2
run needs add "Koffie" 1 pak
# Three shops: the dairy at Winkel 1, the onions this week at Winkel 2.
run shops multi on
run shops set 1 on
run shops area 1 Zuivel on
run shops set 2 on
run shoplist shop Ui "Winkel 2"
# A certificate of the test's own for the service over HTTPS.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

# PHONE_SHOTS=DIR keeps a screenshot of the phone without the service there.
node "$here/phone_list_test.mjs" "$modules" "$cli" "$service" "$work"
