#!/usr/bin/env bash
# Installs what is missing, builds Mandolo in Release and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DMANDOLO_TESTS=OFF -DMANDOLO_BENCH=OFF >/dev/null
cmake --build build/app -j"$(nproc)"
exec build/app/src/mandolo "$@"
