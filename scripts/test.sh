#!/usr/bin/env bash
# Installs what is missing, builds Mandolo and runs every test: the Release build with its benchmarks compiled,
# then the core and its tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)

# The page test's driver for Chromium, at the version the lock file names.
mkdir -p build/browser-test
cp tests/documents/browser/package.json tests/documents/browser/package-lock.json build/browser-test/
if ! cmp -s tests/documents/browser/package-lock.json build/browser-test/installed.lock; then
    (cd build/browser-test && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json installed.lock)
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs"
# No test may talk to a household service on this machine: the service's default port is watched while the tests
# run (unless a service of the person's holds it), and a connection there fails the run.
watched() {
    local log=$1
    shift
    build/release/tests/port_watch 8478 >"$log" &
    local watch=$!
    local status=0
    "$@" || status=$?
    kill "$watch" 2>/dev/null || true
    wait "$watch" 2>/dev/null || true
    if [ -s "$log" ]; then
        echo "The tests talked to 127.0.0.1:8478 ($(wc -l <"$log") connections)" >&2
        status=1
    fi
    return "$status"
}
watched build/release/port8478.log ctest --test-dir build/release --output-on-failure -j"$jobs"

# The containers are raw memory blocks: a stray read or write must fail the run, not show up in the field.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMANDOLO_SANITIZE=ON -DMANDOLO_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
    watched build/sanitize/port8478.log ctest --test-dir build/sanitize --output-on-failure -j"$jobs"
