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

# CI's normal build keeps line tables only: full debug information would
# double the size of every object and cost a third of the compile time,
# for debugging sessions that CI never holds. A developer's build keeps it.
normal_flags=()
if [ "${CI:-}" = true ]; then normal_flags+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"); fi
step "normal build (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${normal_flags[@]}" >/dev/null
# Everything the tests use; the benchmarks are built when they are run.
cmake --build build -j "$jobs" --target zk_tests analyzer zel-language-server zk_tokenize
# The unit tests run in one process per shard, in parallel, rather than one
# process per test through CTest: starting the large test binary once per
# test would cost more than the tests themselves. (CTest still knows every
# test for running them one by one: ctest --test-dir build -R NAME.)
step "unit tests (build/)"
bash scripts/gtest-shards.sh build/tests/zk_tests

# One instrumented build, with clang, serves both the unit tests under the
# sanitizers and the fuzzers: the same engine objects, built once. fuzz/run.sh
# configures the same folder the same way and finds its targets built.
step "sanitizer build (build-san/): clang, AddressSanitizer + UndefinedBehaviorSanitizer, libFuzzer"
cmake -S . -B build-san -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug -DZK_FUZZ=ON \
  -DZK_BUILD_BENCH=OFF >/dev/null
cmake --build build-san -j "$jobs" --target zk_tests lex_parse_fuzzer analyze_fuzzer
step "unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash scripts/gtest-shards.sh build-san/tests/zk_tests

if [ -f fuzz/run.sh ]; then
  step "fuzzing for ${ZK_FUZZ_SECONDS:-60}s"
  bash fuzz/run.sh
fi

step "Node tests of the add-ons"
node --test test/node/*.test.mjs
