#!/usr/bin/env bash
# Installs what is missing and builds Mandolo's Debian package: build/package/mandolo_<version>_<arch>.deb, to be
# installed with `sudo apt install ./build/package/mandolo_*.deb` and removed with `sudo apt remove mandolo`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DMANDOLO_TESTS=OFF -DMANDOLO_BENCH=OFF >/dev/null
cmake --build build/package -j"$(nproc)"
rm -f build/package/mandolo_*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls build/package/mandolo_*.deb
