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

# apt-get source needs the source indexes next to the binary ones.
enable_sources() {
  local f changed=1
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -qE '^Types: deb$' "$f"; then
      "${sudo_cmd[@]}" sed -i -E 's/^Types: deb$/Types: deb deb-src/' "$f"
      changed=0
    fi
  done
  if [ -f /etc/apt/sources.list ] && grep -qE '^deb ' /etc/apt/sources.list \
     && ! grep -qE '^deb-src ' /etc/apt/sources.list; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | "${sudo_cmd[@]}" tee -a /etc/apt/sources.list >/dev/null
    changed=0
  fi
  return $changed
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if enable_sources || [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
