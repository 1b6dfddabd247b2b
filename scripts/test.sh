#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit
# tests in the normal build, the same unit tests under AddressSanitizer +
# UndefinedBehaviorSanitizer, the bounded fuzz run (ZK_FUZZ_SECONDS, default
# 60) and the Node-level tests of the add-ons. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh

jobs="${ZK_JOBS:-$(nproc)}"
step() { echo "== test: $*" >&2; }

step "normal build (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
# The unit tests run in one process per shard, in parallel, rather than one
# process per test through CTest: starting the large test binary once per
# test would cost more than the tests themselves. (CTest still knows every
# test for running them one by one: ctest --test-dir build -R NAME.)
step "unit tests (build/)"
bash scripts/gtest-shards.sh build/tests/zk_tests

step "sanitizer build (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON -DZK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target zk_tests
step "unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash scripts/gtest-shards.sh build-asan/tests/zk_tests

if [ -f fuzz/run.sh ]; then
  step "fuzzing for ${ZK_FUZZ_SECONDS:-60}s"
  bash fuzz/run.sh
fi

step "Node tests of the add-ons"
node --test test/node/*.test.mjs
