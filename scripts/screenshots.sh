#!/usr/bin/env bash
# Refreshes the README's pictures of the main window and the shopping list: the desktop tests that show them draw
# them offscreen, and they are copied to docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" --target gui_test
ctest --test-dir build/release --output-on-failure \
    -R '^(MainWindow\.DishesToThePlanning|ShopListWindow\.OkWithoutChangesKeepsNothing)$'
mkdir -p docs
cp build/release/tests/readme/main_window.png build/release/tests/readme/shop_list.png docs/
ls -l docs/main_window.png docs/shop_list.png
