#!/usr/bin/env bash
# Makes (once) a Debian 13 root with Wine 10 in which the Windows build is
# tested: Debian 12's Wine 8 miscompiles HLSL. The root is cached on the
# machine; a stamp file marks it complete, so a second run returns at once.
# Prints the root's path.
set -euo pipefail

cache=${PARVO_WINDOWS_CACHE:-/var/cache/parvo-windows}
root="$cache/wine-root"
stamp="$cache/wine-root.done"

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

# A run that was killed may have left the project, /dev, /proc or the X
# sockets mounted inside an unfinished root: unmount them (deepest first)
# before removing it, and never let the removal cross into another file system.
if [ -d "$root" ]; then
  awk -v r="$root/" 'index($2, r) == 1 {print $2}' /proc/self/mounts | sort -r | while read -r m; do
    "${sudo_cmd[@]}" umount -l "$m"
  done
  if awk -v r="$root/" 'index($2, r) == 1 {found=1} END {exit !found}' /proc/self/mounts; then
    echo "wine-root.sh: could not unmount everything under $root" >&2
    exit 1
  fi
fi
"${sudo_cmd[@]}" rm -rf --one-file-system "$root"
"${sudo_cmd[@]}" mkdir -p "$cache"
"${sudo_cmd[@]}" debootstrap --variant=minbase trixie "$root" "$mirror" >&2

run_in_root() {
  "${sudo_cmd[@]}" mount -t proc proc "$root/proc"
  local status=0
  "${sudo_cmd[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive HOME=/root "$@" >&2 || status=$?
  "${sudo_cmd[@]}" umount "$root/proc"
  return $status
}
run_in_root apt-get install -y -q --no-install-recommends wine wine64 xvfb xauth xfonts-base
# DirectSound and waveOut open a null device instead of failing without a sound card.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' \
  | "${sudo_cmd[@]}" tee "$root/etc/asound.conf" >/dev/null
"${sudo_cmd[@]}" touch "$stamp"
echo "$root"
