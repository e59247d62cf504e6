#!/usr/bin/env bash
# Makes (once) a minimal Debian 12 root with only what a desktop has for the
# show to run (SDL 2, GTK 3, Mesa, libvorbis, libpng, libjpeg, FreeType,
# TinyXML) and Xvfb: no compilers, no Cg, no -dev packages. The Linux
# release is tested in it. Cached on the machine; a stamp file marks it
# complete, so a second run returns at once. Prints the root's path.
set -euo pipefail

cache=${PARVO_RELEASE_CACHE:-/var/cache/parvo-release}
root="$cache/clean-root"
stamp="$cache/clean-root.done"

if [ -f "$stamp" ]; then echo "$root"; exit 0; fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The same mirror the machine's own apt sources name.
mirror=$(grep -hoE '^URIs: *\S+' /etc/apt/sources.list.d/*.sources 2>/dev/null \
          | awk '{print $2}' | grep -v security | head -1)
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list)
fi
mirror=${mirror:-http://deb.debian.org/debian}

# A killed run may have left mounts inside an unfinished root: unmount them
# (deepest first), and never let the removal cross into another file system.
if [ -d "$root" ]; then
  awk -v r="$root/" 'index($2, r) == 1 {print $2}' /proc/self/mounts | sort -r | while read -r m; do
    "${sudo_cmd[@]}" umount -l "$m"
  done
  if awk -v r="$root/" 'index($2, r) == 1 {found=1} END {exit !found}' /proc/self/mounts; then
    echo "clean-root.sh: could not unmount everything under $root" >&2
    exit 1
  fi
fi
"${sudo_cmd[@]}" rm -rf --one-file-system "$root"
"${sudo_cmd[@]}" mkdir -p "$cache"
"${sudo_cmd[@]}" debootstrap --variant=minbase bookworm "$root" "$mirror" >&2

"${sudo_cmd[@]}" mount -t proc proc "$root/proc"
status=0
"${sudo_cmd[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  DEBIAN_FRONTEND=noninteractive HOME=/root \
  apt-get install -y -q --no-install-recommends \
    libsdl2-2.0-0 libgtk-3-0 libopengl0 libgl1 libglx-mesa0 libgl1-mesa-dri libvorbisfile3 libpng16-16 \
    libjpeg62-turbo libfreetype6 libtinyxml2.6.2v5 zlib1g fonts-dejavu-core xvfb xauth >&2 || status=$?
"${sudo_cmd[@]}" umount "$root/proc"
[ $status -eq 0 ] || exit $status
"${sudo_cmd[@]}" touch "$stamp"
echo "$root"
