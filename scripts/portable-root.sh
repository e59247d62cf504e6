#!/usr/bin/env bash
# Makes (once) the Debian 11 root the Linux package's program is built in:
# glibc 2.31, so the program runs on the desktops of 2020 on. It has the
# compilers and the -dev packages, SDL 2 built from Debian 11's own source
# into /opt/sdl2 as a static library that loads X11, Wayland, ALSA and
# PulseAudio when it runs (Debian's links them all), and the linker sees
# only the static copies of the libraries the program carries inside it.
# Cached beside the other roots (scripts/debian-root.sh). Prints its path.
set -euo pipefail
cd "$(dirname "$0")"
cache=${PARVO_RELEASE_CACHE:-/var/cache/parvo-release}
root=$(bash debian-root.sh --components main,contrib,non-free "$cache" build-bullseye bullseye \
  build-essential cmake ninja-build pkg-config dpkg-dev \
  libgtk-3-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libtinyxml-dev libvorbis-dev libogg-dev zlib1g-dev \
  libminizip-dev libunrar-dev nvidia-cg-dev libgl-dev libegl-dev \
  libx11-dev libxext-dev libxcursor-dev libxi-dev libxrandr-dev libxss-dev libxxf86vm-dev libxinerama-dev libxfixes-dev \
  libwayland-dev libxkbcommon-dev wayland-protocols libasound2-dev libpulse-dev libdbus-1-dev libudev-dev libdrm-dev \
  libgbm-dev)
stamp="$cache/build-bullseye.static.done"
if [ -f "$stamp" ]; then echo "$root"; exit 0; fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" mount -t proc proc "$root/proc"
trap '"${sudo_cmd[@]}" umount "$root/proc"' EXIT
# shellcheck disable=SC2016
"${sudo_cmd[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive sh -ec '
  sed -n "s/^deb /deb-src /p" /etc/apt/sources.list > /etc/apt/sources.list.d/sources.list
  apt-get update -q
  rm -rf /opt/sdl2 /opt/sdl2-source
  mkdir /opt/sdl2-source
  cd /opt/sdl2-source
  apt-get source -q --download-only libsdl2
  dpkg-source -x libsdl2_*.dsc source
  cd source
  # Every backend is loaded with dlopen when it runs (the defaults); no
  # shared library, no test programs.
  ./configure -q --prefix=/opt/sdl2 --disable-shared --enable-static
  make -s -j"$(nproc)"
  make -s install
  cd /
  rm -rf /opt/sdl2-source
  # The libraries the program carries: their shared copies are hidden from
  # the linker (the programs of the root still load them by soname).
  lib=/usr/lib/x86_64-linux-gnu
  mkdir -p "$lib/shared-only"
  for name in png16 png jpeg tinyxml freetype vorbis vorbisfile vorbisenc ogg z minizip brotlidec brotlicommon; do
    if [ -e "$lib/lib$name.so" ]; then mv "$lib/lib$name.so" "$lib/shared-only/"; fi
  done
' >&2
"${sudo_cmd[@]}" touch "$stamp"
echo "$root"
