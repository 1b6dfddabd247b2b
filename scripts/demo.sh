#!/usr/bin/env bash
# Builds the add-on and shows, through Node.js, what it answers for a sample
# document (or for the file given as the first argument).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target analyzer >/dev/null
node scripts/demo.mjs "$@"
