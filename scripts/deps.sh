#!/usr/bin/env bash
# Installs the Debian packages that Mandolo needs, only when some are missing (quiet and quick otherwise).
#   scripts/deps.sh build   what building and starting the program needs
#   scripts/deps.sh package that, plus what making the Debian package needs
#   scripts/deps.sh test    that, plus the test and benchmark libraries, the tools the tests compare with and the
#                           browser the page test opens
#   scripts/deps.sh fuzz    that, plus clang and libFuzzer
set -euo pipefail

build=(cmake ninja-build g++ pkg-config zlib1g-dev libcurl4-openssl-dev libxml2-dev nlohmann-json3-dev libarchive-dev libjpeg-dev libpng-dev libwebp-dev libcpp-httplib-dev libssl-dev libqrencode-dev qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n fonts-crosextra-carlito)
# dpkg-shlibdeps (dpkg-dev) and file work out the package's dependencies.
package=(dpkg-dev file)
test=(libgtest-dev libgmock-dev libbenchmark-dev lhasa chromium curl openssl desktop-file-utils appstream man-db "${package[@]}")
# The page test drives Chromium from Node.js; a machine that has its own Node.js keeps it.
command -v node >/dev/null || test+=(nodejs npm)
fuzz=(clang libclang-rt-14-dev)

case "${1:-build}" in
build) wanted=("${build[@]}") ;;
package) wanted=("${build[@]}" "${package[@]}") ;;
test) wanted=("${build[@]}" "${test[@]}") ;;
fuzz) wanted=("${build[@]}" "${test[@]}" "${fuzz[@]}") ;;
*)
    echo "usage: $0 build|package|test|fuzz" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
((${#missing[@]})) || exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
