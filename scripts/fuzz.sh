#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer for the given number of seconds each (default 60), starting from the seed
# corpora under tests/fuzz/corpus. New inputs go to build/fuzz/corpus/<target>, crashes to build/fuzz/artifacts/.
# A crash input belongs in tests/fuzz/corpus/<target> once the fault is mended, so that every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/deps.sh fuzz
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMANDOLO_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$(nproc)"
mkdir -p build/fuzz/artifacts
status=0
for program in build/fuzz/tests/fuzz/fuzz_*; do
    target=${program##*/fuzz_}
    mkdir -p "build/fuzz/corpus/$target"
    echo "== $target: $seconds s"
    if ! "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/artifacts/$target-" "build/fuzz/corpus/$target" "tests/fuzz/corpus/$target" \
        >"build/fuzz/$target.log" 2>&1; then
        status=1
        echo "   FAILED, see build/fuzz/$target.log"
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs' "build/fuzz/$target.log" | tail -2 | sed 's/^/   /'
done
exit $status
