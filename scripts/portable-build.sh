#!/usr/bin/env bash
# Builds the Linux package's programs (parvo and parvo-capture) in the
# Debian 11 root (scripts/portable-root.sh), into BUILD, over the data
# archive ARCHIVE the main build packed. They shade in GLSL from the
# archive's translations: no Cg runtime, no translator. The sources are seen read-only at /src and the build at /build in the
# root, so the same sources make the same programs from any folder.
# Usage: portable-build.sh BUILD ARCHIVE [PASSWORD]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: portable-build.sh BUILD ARCHIVE [PASSWORD]" >&2; exit 2; }
build=$(realpath -m -- "$1")
archive=$(realpath -- "$2")
password=${3:-}
cd "$(dirname "$0")/.."
repo=$PWD
root=$(bash scripts/portable-root.sh)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
mkdir -p "$build/input"
cp "$archive" "$build/input/baseparvo.tv3"
"${sudo_cmd[@]}" mkdir -p "$root/src" "$root/build"
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do "${sudo_cmd[@]}" umount "${mounted[$i]}" || true; done
}
trap cleanup EXIT
"${sudo_cmd[@]}" mount --bind "$repo" "$root/src"
mounted+=("$root/src")
"${sudo_cmd[@]}" mount -o remount,ro,bind "$root/src"
"${sudo_cmd[@]}" mount --bind "$build" "$root/build"
mounted+=("$root/build")
"${sudo_cmd[@]}" mount -t proc proc "$root/proc"
mounted+=("$root/proc")

options=()
[ -z "$password" ] || options+=("-DPARVO_ARCHIVE_PASSWORD=$password")
# shellcheck disable=SC2016
"${sudo_cmd[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root \
  PKG_CONFIG_PATH=/opt/sdl2/lib/pkgconfig sh -ec '
  # What the carried libraries need in turn, from their static descriptions.
  # Each kept at its last place on the line: a static library comes after those that need it.
  needs=$(pkg-config --static --libs-only-l freetype2 libpng vorbisfile minizip zlib sdl2 | tr " " "\n" \
          | grep -vxE "(-lSDL2)?" | tac | awk "!seen[\$0]++" | tac | tr "\n" " ")
  cmake -S /src -B /build -G Ninja -DBUILD_TESTING=OFF -DPARVO_PORTABLE=ON \
    -DPARVO_ARCHIVE=/build/input/baseparvo.tv3 "-DPARVO_PORTABLE_LIBRARIES=$needs" "$@" >&2
  cmake --build /build --target parvo parvo-capture >&2
' portable-build "${options[@]}"
