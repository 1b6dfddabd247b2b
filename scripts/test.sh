#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests in the normal build,
# the same unit tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# the bounded fuzz run, and the Node-level tests of the add-on.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh

jobs="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON -DZK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target zk_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ -f fuzz/run.sh ]; then bash fuzz/run.sh; fi
if [ -d test/node ] && ls test/node/*.test.* >/dev/null 2>&1; then node --test test/node/; fi
