#!/usr/bin/env bash
# Makes (once) the Debian 11 root the Linux package's program is built in:
# glibc 2.31, so the program runs on the desktops of 2020 on. It has the
# compilers and the -dev packages, SDL 2 built from Debian 11's own source
# into /opt/sdl2 as a static library that loads X11, Wayland, ALSA and
# PulseAudio when it runs (Debian's links them all), and the linker sees
# only the static copies of the libraries the program carries inside it.
# The unrar library is the one the main build has (Debian 12's, built here
# into /usr/local): its internal classes changed since Debian 11's.
# Cached beside the other roots (scripts/debian-root.sh). Prints its path.
set -euo pipefail
cd "$(dirname "$0")"
cache=${PARVO_RELEASE_CACHE:-/var/cache/parvo-release}
root=$(bash debian-root.sh --components main,contrib,non-free "$cache" build-bullseye bullseye \
  build-essential cmake ninja-build pkg-config dpkg-dev \
  libgtk-3-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libtinyxml-dev libvorbis-dev libogg-dev zlib1g-dev \
  libminizip-dev libgl-dev libegl-dev \
  libx11-dev libxext-dev libxcursor-dev libxi-dev libxrandr-dev libxss-dev libxxf86vm-dev libxinerama-dev libxfixes-dev \
  libwayland-dev libxkbcommon-dev wayland-protocols libasound2-dev libpulse-dev libdbus-1-dev libudev-dev libdrm-dev \
  libgbm-dev)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# Runs a stage's commands in the root once: a stamp file marks it done.
stage() { # name, commands
  local stamp="$cache/build-bullseye.$1.done"
  [ -f "$stamp" ] && return 0
  "${sudo_cmd[@]}" mount -t proc proc "$root/proc"
  local status=0
  "${sudo_cmd[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive sh -ec "$2" >&2 || status=$?
  "${sudo_cmd[@]}" umount "$root/proc"
  [ $status -eq 0 ] || { echo "portable-root.sh: the $1 stage failed" >&2; exit $status; }
  "${sudo_cmd[@]}" touch "$stamp"
}

# shellcheck disable=SC2016
stage sdl2 '
  sed -n "s/^deb /deb-src /p" /etc/apt/sources.list > /etc/apt/sources.list.d/sources.list
  apt-get update -q
  rm -rf /opt/sdl2 /opt/sdl2-source
  mkdir /opt/sdl2-source
  cd /opt/sdl2-source
  # The upstream sources alone (Debian patches only its packaging).
  apt-get source -q --tar-only libsdl2
  tar xf libsdl2_*.orig.tar.*
  cd SDL2-*
  # Every backend is loaded with dlopen when it runs (the defaults); no
  # shared library, no test programs.
  ./configure -q --prefix=/opt/sdl2 --disable-shared --enable-static
  make -s -j"$(nproc)"
  make -s install
  cd /
  rm -rf /opt/sdl2-source'

# shellcheck disable=SC2016
stage unrar '
  rm -rf /opt/unrar-source
  mkdir /opt/unrar-source
  cd /opt/unrar-source
  mirror=$(sed -n "s/^deb \([^ ]*\) .*/\1/p" /etc/apt/sources.list | head -1)
  echo "deb-src $mirror bookworm non-free" > /etc/apt/sources.list.d/bookworm-unrar.list
  apt-get update -q
  apt-get source -q unrar-nonfree/bookworm
  rm /etc/apt/sources.list.d/bookworm-unrar.list
  apt-get update -q
  cd unrar-nonfree-*/
  make -s -j"$(nproc)" CXXFLAGS="-O2 -std=c++11 -Wno-switch -Wno-dangling-else" STRIP=true LIBFLAGS="" \
    DEFINES="-DRARDLL -DRAR_SMP -D_FILE_OFFSET_BITS=64 -D_LARGEFILE_SOURCE" static-lib
  mkdir -p /usr/local/include/unrar /usr/local/lib
  cp ./*.hpp /usr/local/include/unrar/
  cp libunrar.a /usr/local/lib/
  cd /
  rm -rf /opt/unrar-source'

# The libraries the program carries: their shared copies are hidden from the
# linker (the root's own programs still load them by soname).
# shellcheck disable=SC2016
stage static '
  lib=/usr/lib/x86_64-linux-gnu
  mkdir -p "$lib/shared-only"
  for name in png16 png jpeg tinyxml freetype vorbis vorbisfile vorbisenc ogg z minizip brotlidec brotlicommon; do
    if [ -e "$lib/lib$name.so" ]; then mv "$lib/lib$name.so" "$lib/shared-only/"; fi
  done'
echo "$root"
