#!/usr/bin/env bash
# Installs what is missing, builds the add-on and shows, through Node.js, what
# it answers for a sample document (or for the file given as the first
# argument, relative to the directory this was started from).
set -euo pipefail
# npm runs scripts from the package folder and names the caller's folder in
# INIT_CWD; run directly, the caller's folder is the current one.
caller_cwd="${INIT_CWD:-$PWD}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
echo "start: configuring and building the add-on in build/ (the first build takes a few minutes)" >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build -j "${ZK_JOBS:-$(nproc)}" --target analyzer zk_tokenize >&2
echo "start: built build/analyzer.node; analyzing" >&2
ZK_CALLER_CWD="$caller_cwd" node scripts/demo.mjs "$@"
