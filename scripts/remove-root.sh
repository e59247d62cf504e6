#!/usr/bin/env bash
# Removes a cached root folder that a killed run may have left with the
# project, the fonts, /dev, /proc or the X sockets mounted inside it. The
# path is made canonical first (a trailing slash, a link or a space in it
# must not hide a mount), everything mounted at or under it is unmounted,
# deepest first, and nothing is removed while anything is still mounted
# there: rm's --one-file-system does not stop at a bind mount of the same
# file system. Usage: remove-root.sh PATH
set -euo pipefail
[ $# -eq 1 ] && [ -n "$1" ] || { echo "usage: remove-root.sh PATH" >&2; exit 2; }
root=$(realpath -m -- "$1")
[ "$root" != / ] || { echo "remove-root.sh: refusing to remove /" >&2; exit 2; }

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Mount points at or under the root, deepest first. findmnt writes a space
# or another unusual byte as \xHH; printf %b turns it back.
mounted() {
  findmnt -rn -o TARGET | while IFS= read -r escaped; do
    m=$(printf '%b' "$escaped")
    if [ "$m" = "$root" ] || [ "${m#"$root"/}" != "$m" ]; then printf '%s\n' "$m"; fi
  done | sort -r
}

[ -e "$root" ] || [ -L "$root" ] || exit 0
while IFS= read -r m; do
  "${sudo_cmd[@]}" umount -l -- "$m" || true
done < <(mounted)
left=$(mounted)
if [ -n "$left" ]; then
  echo "remove-root.sh: still mounted under $root, nothing removed:" >&2
  printf '  %s\n' "$left" >&2
  exit 1
fi
"${sudo_cmd[@]}" rm -rf --one-file-system -- "$root"
