#!/usr/bin/env bash
# Builds the engine and shows what it makes of a sample document.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target zk_tokenize >/dev/null
./build/zk_tokenize "${1:-examples/hello.zs}"
