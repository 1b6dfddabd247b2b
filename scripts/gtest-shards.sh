#!/usr/bin/env bash
# Runs one GoogleTest binary split into shards that run in parallel: one
# process per shard instead of one per test, which matters for a large
# sanitizer binary whose start-up costs seconds. Each shard writes to its
# own log; the logs of failing shards are printed, then the failing tests.
#
#   bash scripts/gtest-shards.sh BINARY [gtest arguments...]
#
# ZK_SHARDS sets the number of shards (default: the number of processors).
# The exit status is non-zero when any shard fails.
set -uo pipefail
binary="$1"
shift
shards="${ZK_SHARDS:-$(nproc)}"
[ -x "$binary" ] || { echo "gtest-shards: $binary is not an executable" >&2; exit 2; }
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
# The tests run where CTest would run them: in the binary's folder.
cd "$(dirname "$binary")"

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" \
    "$binary" --gtest_color=no "$@" >"$logs/shard-$i.log" 2>&1 &
  pids+=($!)
done

failed_shards=()
for ((i = 0; i < shards; i++)); do
  if ! wait "${pids[$i]}"; then failed_shards+=("$i"); fi
done

passed=0
for ((i = 0; i < shards; i++)); do
  n="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$logs/shard-$i.log" | tail -n 1)"
  passed=$((passed + ${n:-0}))
done

name="$(basename "$binary")"
if [ ${#failed_shards[@]} -gt 0 ]; then
  for i in "${failed_shards[@]}"; do
    echo "===== $name shard $i of $shards failed: its output =====" >&2
    cat "$logs/shard-$i.log" >&2
  done
  echo "===== $name: failing tests =====" >&2
  for i in "${failed_shards[@]}"; do
    failing="$(sed -n 's/^\[  FAILED  \] \([^ ]*\.[^ ]*\)\( (.*)\)\{0,1\}$/\1/p' "$logs/shard-$i.log" | sort -u)"
    if [ -n "$failing" ]; then
      echo "$failing" >&2
    else
      # A shard that crashes or stops at a sanitizer report names no failed
      # test: the test it last started is the culprit.
      echo "$(sed -n 's/^\[ RUN      \] //p' "$logs/shard-$i.log" | tail -n 1) (shard $i stopped in it)" >&2
    fi
  done
  echo "$name: ${#failed_shards[@]} of $shards shards failed (shards ${failed_shards[*]})" >&2
  exit 1
fi
echo "$name: all $passed tests passed in $shards parallel shards"
