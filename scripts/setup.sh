#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, when it
# is missing: enough to go from a fresh Debian 12 (bookworm) with nothing
# preinstalled to a full build and test run. A no-op when everything is
# present. Runs apt-get as root, or through sudo for another user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

die() {
  echo "setup: $*" >&2
  exit 1
}

packages=(
  ca-certificates
  # Compilers and build tools. binutils (objcopy) splits the add-ons' debug
  # information; it comes with g++ but is named for clarity.
  g++ binutils cmake ninja-build
  # Libraries of the engine, the unit tests and the benchmarks.
  libclang-19-dev libboost-json1.81-dev libfmt-dev libgtest-dev libbenchmark-dev
  # The fuzzer: clang with libFuzzer and the sanitizer runtimes.
  clang-14 libclang-rt-14-dev
)

# Node.js loads the add-ons and runs the Node tests; Debian's own is 18.x. A
# Node.js installed some other way (a newer release) is kept as it is.
if ! command -v node >/dev/null 2>&1; then packages+=(nodejs); fi

# Node-API headers: Debian's nodejs does not ship them, libnode-dev does
# (/usr/include/node). A Node.js that brings its own headers needs nothing
# more; installing libnode-dev next to it could replace it.
node_headers_present() {
  [ -f /usr/include/node/node_api.h ] && return 0
  local node prefix
  node="$(command -v node 2>/dev/null)" || return 1
  prefix="$(dirname "$(dirname "$(readlink -f "$node")")")"
  [ -f "$prefix/include/node/node_api.h" ]
}
if ! node_headers_present; then packages+=(libnode-dev); fi

# npm is not needed: the scripts run with bash and Node.js alone. It is
# installed only on request, for the `npm start` / `npm test` aliases.
if [ "${ZK_INSTALL_NPM:-0}" = 1 ] && ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || [ ${#missing[@]} -eq 0 ] ||
    die "missing packages (${missing[*]}) and neither root nor sudo: install them as root"
  sudo_cmd=(sudo)
fi

updated=0
apt_update() {
  [ "$updated" -eq 1 ] && return 0
  echo "setup: apt-get update" >&2
  "${sudo_cmd[@]}" apt-get update -qq || die "apt-get update failed (see above)"
  updated=1
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  apt_update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 ||
    die "apt-get install of ${missing[*]} failed (see above)"
fi

node_headers_present || die "Node-API headers (node_api.h) still not found after installing libnode-dev"

# valijson is header-only, but its Debian package pulls in many unrelated
# packages: take the headers out of the .deb into a folder of our own.
if [ ! -f "$root/.deps/valijson/usr/include/valijson/validator.hpp" ] && [ ! -f /usr/include/valijson/validator.hpp ]; then
  echo "setup: extracting valijson headers from libvalijson-dev" >&2
  apt_update
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  # apt downloads as the unprivileged _apt user where it can.
  chmod 0777 "$tmp"
  (cd "$tmp" && apt-get download libvalijson-dev) >&2 ||
    die "downloading libvalijson-dev failed (see apt-get's message above)"
  debs=("$tmp"/libvalijson-dev_*.deb)
  [ -f "${debs[0]}" ] || die "apt-get download left no libvalijson-dev .deb in $tmp"
  mkdir -p "$root/.deps/valijson"
  dpkg-deb -x "${debs[0]}" "$root/.deps/valijson" || die "unpacking ${debs[0]} failed"
  [ -f "$root/.deps/valijson/usr/include/valijson/validator.hpp" ] ||
    die "libvalijson-dev holds no valijson/validator.hpp"
fi
