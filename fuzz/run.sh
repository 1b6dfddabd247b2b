#!/usr/bin/env bash
# Builds the front-end fuzzer with clang and runs it for a bounded time over
# the seed corpus. Fails on any crash, sanitizer report, leak or hang.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${ZK_FUZZ_SECONDS:-60}"
cmake -S "$root/fuzz" -B "$root/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$root/build-fuzz" -j "${ZK_JOBS:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/fuzz/corpus/* "$work/"
"$root/build-fuzz/lex_parse_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -print_final_stats=1 "$work" 2>&1 | tail -n 15
echo "fuzz: no crash in ${seconds}s"
