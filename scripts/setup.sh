#!/usr/bin/env bash
# Installs every build and test dependency on a Debian 12 machine. Safe to run
# again: it only touches apt when a package is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # tests
  googletest libgtest-dev libgmock-dev xvfb xauth xdotool bc locales
  # framework libraries
  zlib1g-dev libminizip-dev libpng-dev libjpeg-dev libfreetype-dev libtinyxml-dev
  libogg-dev libvorbis-dev libsdl2-dev libgtk-3-dev
  libgl-dev libgl1-mesa-dri
  # non-free: the Cg runtime and the RAR library (and unrar to cross-check our archives)
  nvidia-cg-dev libcg libcggl libunrar-dev unrar
  # content and capture
  fonts-crosextra-carlito ffmpeg sox imagemagick
  # scenes from standard formats
  libassimp-dev
  # the shaders' source translated to GLSL and ESSL (and the tools, to look at a translation by hand)
  glslang-dev libspirv-cross-c-shared-dev glslang-tools spirv-cross
  # the release: packages, the clean root its test runs in, the page's screenshot
  zip unzip debootstrap chromium
  # the browser's build: emscripten (its optimiser runs on Debian's acorn) and the
  # tools web-deps.sh builds the libraries with
  emscripten node-acorn dpkg-dev autoconf automake libtool make
  # fuzzing: clang with libFuzzer; fonttools cuts the font seeds down; valgrind
  # watches the libraries the sanitizers cannot see into
  clang libclang-rt-14-dev python3-fonttools valgrind
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The Cg toolkit and the RAR library live in Debian's contrib and non-free
# components; returns 0 when it changed the sources.
enable_nonfree() {
  local changed=1 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -qE '^Components:' "$f" && ! grep -qE '^Components:.*\bnon-free\b' "$f"; then
      "${sudo_cmd[@]}" sed -i -E '/^Components:/{/\bcontrib\b/!s/$/ contrib/; s/$/ non-free/}' "$f"
      changed=0
    fi
  done
  if [ -f /etc/apt/sources.list ] && grep -qE '^deb ' /etc/apt/sources.list \
     && ! grep -qE '^deb .*\bnon-free\b' /etc/apt/sources.list; then
    "${sudo_cmd[@]}" sed -i -E '/^deb /{/\bcontrib\b/!s/$/ contrib/; s/$/ non-free/}' /etc/apt/sources.list
    changed=0
  fi
  return $changed
}

# The Windows and the browser's libraries are built from Debian's source
# packages: apt-get source needs the source indexes next to the binary ones.
# Returns 0 when it changed the sources.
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

export DEBIAN_FRONTEND=noninteractive
# Both run, whichever changed something.
nonfree=1 sources=1
enable_nonfree && nonfree=0
enable_sources && sources=0
if [ $nonfree -eq 0 ] || [ $sources -eq 0 ] || [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
