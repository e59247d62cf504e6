#!/usr/bin/env bash
# Makes (once) a minimal Debian root with the given packages, in which
# programs are tested; cached on the machine, a stamp file beside it marks
# it complete, so a second run returns at once. With --write PATH, standard
# input becomes that file in the root before the stamp is set; with
# --components LIST (main,contrib,non-free) the root's sources have those.
# Prints the root's path.
# Usage: debian-root.sh [--write PATH] [--components LIST] CACHE NAME SUITE PACKAGE...
set -euo pipefail

write=
components=main
while [ $# -gt 0 ]; do
  case $1 in
    --write) write=$2; shift 2 ;;
    --components) components=$2; shift 2 ;;
    *) break ;;
  esac
done
cache=$1 name=$2 suite=$3
shift 3
cache=$(realpath -m -- "$cache")
root="$cache/$name"
stamp="$cache/$name.done"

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
# sockets mounted inside an unfinished root: those are unmounted, and
# nothing is removed while anything stays mounted there.
bash "$(dirname "$0")/remove-root.sh" "$root"
"${sudo_cmd[@]}" mkdir -p "$cache"
"${sudo_cmd[@]}" debootstrap --variant=minbase --components="$components" "$suite" "$root" "$mirror" >&2

"${sudo_cmd[@]}" mount -t proc proc "$root/proc"
status=0
"${sudo_cmd[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  DEBIAN_FRONTEND=noninteractive HOME=/root apt-get install -y -q --no-install-recommends "$@" >&2 || status=$?
"${sudo_cmd[@]}" umount "$root/proc"
[ $status -eq 0 ] || exit $status
if [ -n "$write" ]; then
  "${sudo_cmd[@]}" tee "$root$write" >/dev/null
fi
"${sudo_cmd[@]}" touch "$stamp"
echo "$root"
