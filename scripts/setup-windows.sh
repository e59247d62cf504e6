#!/usr/bin/env bash
# Installs what the Windows build needs on a Debian 12 machine: the mingw-w64
# cross compilers, the tools to build the libraries from Debian's own source
# packages, and debootstrap for the Wine root the tests run in. Safe to run
# again: it only touches apt when something is missing.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools dpkg-dev autoconf automake libtool nasm make
  debootstrap
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The source indexes apt-get source needs, and the project's own packages.
bash "$(dirname "$0")/setup.sh"

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
