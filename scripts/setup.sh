#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, when it
# is missing. A no-op when everything is present.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  g++ cmake ninja-build nodejs
  libclang-19-dev libboost-json1.81-dev libfmt-dev libgtest-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >&2
fi

# valijson is header-only, but its Debian package pulls in many unrelated
# packages: take the headers out of the .deb into a folder of our own.
if [ ! -f "$root/.deps/valijson/usr/include/valijson/validator.hpp" ] && [ ! -f /usr/include/valijson/validator.hpp ]; then
  echo "setup: extracting valijson headers" >&2
  [ "$updated" -eq 1 ] || "${sudo_cmd[@]}" apt-get update -qq
  tmp="$(mktemp -d)"
  (cd "$tmp" && apt-get download libvalijson-dev >/dev/null 2>&1)
  mkdir -p "$root/.deps/valijson"
  dpkg-deb -x "$tmp"/libvalijson-dev_*.deb "$root/.deps/valijson"
  rm -rf "$tmp"
fi

# Node-API headers: the installed Node.js ships them here; elsewhere the npm
# package node-api-headers provides them.
if [ ! -f /usr/include/node/node_api.h ] && [ ! -f "$root/node_modules/node-api-headers/include/node_api.h" ]; then
  echo "setup: installing node-api-headers" >&2
  (cd "$root" && npm install --no-save --no-audit --no-fund node-api-headers >&2)
fi
