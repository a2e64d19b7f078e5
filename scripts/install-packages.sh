#!/usr/bin/env bash
# Installs the Debian packages the build, the emulated PC and the tests need.
set -euo pipefail
packages=(clang binutils g++ cmake ninja-build libunicorn-dev libmimalloc-dev libcapstone-dev libgtest-dev ghostscript hp2xx libpng-dev dosbox)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
