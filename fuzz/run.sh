#!/usr/bin/env bash
# Builds the fuzz targets with clang, runs every corpus once, then fuzzes each
# target for a bounded time. Fails on any crash, sanitizer report, leak or
# hang.
#
#   lex_parse_fuzzer  lexer, parser and formatter; seeds in fuzz/corpus
#   analyze_fuzzer    the whole analyze road with imports from disk; seeds in
#                     fuzz/corpus and fuzz/analyze_corpus
#
# Both also start from every checking fixture, corpus file and standard
# library file of the repository (copied at run time, never kept twice), and
# mutate with fuzz/zel.dict, the lexer's keywords and punctuation. An input
# that takes over 10 s or 2 GB is a failure, as a crash is.
#
# fuzz/analyze_regressions holds inputs too slow to be fuzzing seeds (a
# 5,000-module import chain, a FIFO named like a module, generics that expand
# without end or exponentially): they run once only, with a time bound of
# their own.
#
# Settings: ZK_FUZZ_SECONDS, the fuzzing time of both targets together
# (default 60); ZK_FUZZ_ANALYZE_SECONDS, the analyze target's part of it
# (default half); ZK_JOBS, the build's parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
total="${ZK_FUZZ_SECONDS:-60}"
analyze_seconds="${ZK_FUZZ_ANALYZE_SECONDS:-$((total / 2))}"
parse_seconds=$((total > analyze_seconds ? total - analyze_seconds : 0))
# The fuzzers are built in the sanitizer build of scripts/test.sh, configured
# the same way, from the engine objects its unit tests use.
build="$root/build-san"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug -DZK_FUZZ=ON \
  -DZK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${ZK_JOBS:-$(nproc)}" --target lex_parse_fuzzer analyze_fuzzer

# An input that runs longer than -timeout seconds is a hang.
common_options=(-timeout=10 -rss_limit_mb=2048 -dict="$root/fuzz/zel.dict")
parse_options=("${common_options[@]}" -max_len=4096)
analyze_options=("${common_options[@]}" -max_len=65536)
# The import chain of thousands of modules read from disk under the
# sanitizers needs more than the fuzzing bound; it runs once under this one.
regression_options=(-timeout=60 -rss_limit_mb=4096 -max_len=65536)

# Scratch space: new inputs go to folders of their own (the first folder
# given), never into the kept corpus, and the analyze target's directory
# lies here too, so that even a crash leaves nothing behind.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/parse" "$work/analyze" "$work/tmp" "$work/seeds"
export TMPDIR="$work/tmp"

# The seeds: each Zel file of the tests and the standard library, named by
# its path so that files of the same name stay apart.
while IFS= read -r -d '' file; do
  relative="${file#"$root"/}"
  cp "$file" "$work/seeds/${relative//\//_}"
done < <(find "$root/tests/data/check" "$root/tests/data/corpus" "$root/zel-root/src/stdlib" \
  -type f \( -name '*.zs' -o -name '*.z' \) -print0)

# Runs a fuzzer: the end of its output when it passes, enough of it to see
# the fault (the report and its stack) when it fails.
run() {
  local lines="$1"
  shift
  if "$@" >"$work/log" 2>&1; then
    tail -n "$lines" "$work/log"
  else
    tail -n 100 "$work/log"
    return 1
  fi
}

# Every input kept so far and every seed, once.
run 2 "$build/lex_parse_fuzzer" "${parse_options[@]}" -runs=0 "$root/fuzz/corpus" "$work/seeds"
run 2 "$build/analyze_fuzzer" "${analyze_options[@]}" -runs=0 \
  "$root/fuzz/corpus" "$root/fuzz/analyze_corpus" "$work/seeds"
run 2 "$build/analyze_fuzzer" "${regression_options[@]}" -runs=0 "$root/fuzz/analyze_regressions"
echo "fuzz: every corpus input passes"

if [ "$parse_seconds" -gt 0 ]; then
  run 8 "$build/lex_parse_fuzzer" "${parse_options[@]}" -max_total_time="$parse_seconds" -print_final_stats=1 \
    "$work/parse" "$root/fuzz/corpus" "$work/seeds"
fi
if [ "$analyze_seconds" -gt 0 ]; then
  run 8 "$build/analyze_fuzzer" "${analyze_options[@]}" -max_total_time="$analyze_seconds" -print_final_stats=1 \
    "$work/analyze" "$root/fuzz/corpus" "$root/fuzz/analyze_corpus" "$work/seeds"
fi
echo "fuzz: no crash in ${parse_seconds}s of lex_parse_fuzzer and ${analyze_seconds}s of analyze_fuzzer"
