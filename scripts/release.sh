#!/usr/bin/env bash
# Builds what a viewer downloads, into dist/ (or --dist DIR):
#   parvo-VERSION-linux-x86_64.tar.gz  the program (built in a Debian 11 root,
#                                      its libraries inside it), its data
#                                      archive, the NFO and a README
#   parvo-VERSION-windows.zip          parvo.exe, its data archive, the NFO, a README
#   parvo-VERSION-web.zip              the show for the browser: the page, the
#                                      program in WebAssembly, its data archive
#                                      and the NFO, for any static host
#   play/                              the same, unpacked: the release page's
#                                      "Play in the browser"
#   parvo-VERSION-1080p.mp4            the whole show with its music, 1920x1080 at 60 fps
#   parvo-VERSION-sheet.png            a frame every five seconds
#   parvo-VERSION-poster.png           the title, the video's still on the page
#   index.html                         the release page
#   SHA256SUMS                         the downloads' checksums
# VERSION comes from scripts/version.sh. The packages hold fixed times (the
# last commit's) and a fixed order, so the same sources give the same bytes.
# --quick makes a three-second video at 320x180 and a sparse sheet instead,
# for the tests; the packages are the same.
# DIR is emptied first, so it must be new, empty, or one this script wrote
# (it leaves a marker file there).
# --builds DIR builds in DIR/linux, DIR/portable, DIR/windows and DIR/web
# instead of build/, build-portable/, build-windows/ and build-web/ (the test
# makes its second release from empty ones).
# Usage: release.sh [--quick] [--dist DIR] [--builds DIR]
set -euo pipefail

quick=0
dist=
builds=
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --builds) [ $# -ge 2 ] || { echo "release.sh: --builds needs a folder" >&2; exit 2; }
              builds=$(realpath -m -- "$2"); shift ;;
    # Resolved from the caller's folder, before this script changes folder;
    # its parent only, so that a link given as --dist is seen as a link.
    --dist) [ $# -ge 2 ] && [ -n "$2" ] || { echo "release.sh: --dist needs a folder" >&2; exit 2; }
            base=$(basename -- "$2")
            case $base in
              .|..|/) dist=$(realpath -m -- "$2") ;;
              *) parent=$(realpath -m -- "$(dirname -- "$2")"); dist=${parent%/}/$base ;;
            esac
            shift ;;
    *) echo "usage: release.sh [--quick] [--dist DIR] [--builds DIR]" >&2; exit 2 ;;
  esac
  shift
done
cd "$(dirname "$0")/.."
repo=$PWD
[ -n "$dist" ] || dist=$repo/dist
linux_build=$repo/build portable_build=$repo/build-portable windows_build=$repo/build-windows
web_build=$repo/build-web
if [ -n "$builds" ]; then
  linux_build=$builds/linux portable_build=$builds/portable windows_build=$builds/windows web_build=$builds/web
fi

# Only a folder the release made (or an empty one) is ever removed: --dist
# with the repository, a home folder, a link or a typo must lose nothing,
# and nor may the builds the release makes before it empties the folder.
marker=.parvo-release
check_dist() {
  if [ -e "$dist" ] || [ -L "$dist" ]; then
    if [ -L "$dist" ] || [ ! -d "$dist" ]; then
      echo "release.sh: $dist is not a folder" >&2; exit 2
    fi
    if [ -n "$(ls -A -- "$dist")" ] && [ ! -f "$dist/$marker" ]; then
      echo "release.sh: $dist is not empty and was not written by the release; give a new or empty folder" >&2
      exit 2
    fi
  fi
}
check_dist
for b in "$linux_build" "$portable_build" "$windows_build" "$web_build"; do
  resolved=$(realpath -m -- "$b")
  case "$resolved/" in
    "$dist"/*) echo "release.sh: $dist would be emptied with the build folder $resolved inside it; give another --dist or --builds" >&2
               exit 2 ;;
  esac
done

version=$(bash scripts/version.sh)
epoch=$(git log -1 --format=%ct)
# Tools that stamp their output (strip writes a PE header's time) take this one.
export SOURCE_DATE_EPOCH=$epoch
linux=parvo-$version-linux-x86_64
windows=parvo-$version-windows
web=parvo-$version-web
video=parvo-$version-1080p.mp4
sheet=parvo-$version-sheet.png
poster=parvo-$version-poster.png

# The Linux and Windows programs and the data archive.
bash scripts/setup.sh
cmake -S . -B "$linux_build" -G Ninja >/dev/null
cmake --build "$linux_build" --target parvo parvo-capture baseparvo.tv3 >/dev/null
# The packaged program: built in a Debian 11 root, over the same archive and password.
password=$(sed -n 's/^PARVO_ARCHIVE_PASSWORD:STRING=//p' "$linux_build/CMakeCache.txt")
portable_log=$(mktemp)
bash scripts/portable-build.sh "$portable_build" "$linux_build/baseparvo.tv3" "$password" 2>"$portable_log" || {
  echo "release.sh: the portable build failed:" >&2; tail -40 "$portable_log" >&2; exit 1; }
rm -f "$portable_log"
bash scripts/setup-windows.sh
bash scripts/windows-deps.sh >/dev/null
cmake -S . -B "$windows_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DPARVO_WINDOWS_DEPS="${PARVO_WINDOWS_CACHE:-/var/cache/parvo-windows}/deps" \
  -DPARVO_ARCHIVE="$linux_build/baseparvo.tv3" >/dev/null
cmake --build "$windows_build" --target parvo >/dev/null
bash scripts/web.sh "$web_build" "$linux_build" >/dev/null

# Again before emptying it: the builds took a while.
check_dist
rm -rf "$dist"
mkdir -p "$dist"
touch "$dist/$marker"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The viewers' README; $1 is linux or windows.
readme() {
  cat <<TEXT
Parvo $version
$(printf '%*s' $((6 + ${#version})) '' | tr ' ' '=')

A real-time demo: two and a half minutes of 3D scenes, filters and overlays
following our own music, all computed while you watch. parvo.nfo says more.

TEXT
  if [ "$1" = linux ]; then
    cat <<'TEXT'
Running it (any x86-64 Linux desktop from 2020 on: Ubuntu 20.04, Debian 11,
Mint 20 or newer):

    cd parvo-*-linux-x86_64
    ./parvo

It needs an OpenGL driver and GTK 3, which every desktop has; there is
nothing to install. Start it from its own folder: it reads baseparvo.tv3
from there. The launcher asks for the resolution and antialiasing; OK
starts the show, and Escape ends it.

If your machine cannot run it, watch the video on the release page.
TEXT
  else
    cat <<'TEXT'
Running it (Windows 7 SP1 or newer, 64-bit):

    Unpack the folder and start parvo.exe.

There is nothing to install: both renderers use only what Windows has.
"OpenGL 2" needs your graphics driver's OpenGL, as every driver has it;
"Direct3D 9" compiles its shaders with Windows' own d3dcompiler_47.dll,
which Windows 8.1, 10 and 11 have (on Windows 7 it comes with update
KB4019990). The launcher asks for the renderer, resolution and
antialiasing; OK starts the show, and Escape ends it.

If your machine cannot run it, watch the video on the release page.
TEXT
  fi
}

# Fixed times and modes, then the archive in name order.
settle() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$epoch" {} +
}

mkdir "$stage/$linux"
strip -o "$stage/$linux/parvo" "$portable_build/parvo"
cp "$linux_build/baseparvo.tv3" data/parvo.nfo "$stage/$linux/"
readme linux > "$stage/$linux/README.txt"
settle "$stage/$linux"
chmod 755 "$stage/$linux/parvo"
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$stage" -cf - "$linux" | gzip -n -9 > "$dist/$linux.tar.gz"

mkdir "$stage/$windows"
x86_64-w64-mingw32-strip -o "$stage/$windows/parvo.exe" "$windows_build/parvo.exe"
cp "$linux_build/baseparvo.tv3" "$stage/$windows/"
sed 's/$/\r/' data/parvo.nfo > "$stage/$windows/parvo.nfo"
readme windows | sed 's/$/\r/' > "$stage/$windows/README.txt"
settle "$stage/$windows"
# Zip keeps local times: read them as UTC. -X: no owners or extra times.
(cd "$stage" && find "$windows" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -9 -q "$dist/$windows.zip" -@)

# The browser's folder, zipped and as the page's own play/.
mkdir "$stage/$web"
cp "$web_build/index.html" "$web_build/page.js" "$web_build/parvo.js" "$web_build/parvo.wasm" \
  "$linux_build/baseparvo.tv3" data/parvo.nfo "$stage/$web/"
settle "$stage/$web"
(cd "$stage" && find "$web" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -9 -q "$dist/$web.zip" -@)
cp -a "$stage/$web" "$dist/play"

# The video and the contact sheet, rendered offline from the Linux build.
display=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")
cd "$linux_build"
if [ $quick -eq 1 ]; then
  "${display[@]}" ./parvo-capture --size 320x180 --fps 10 --end 3 --output "$dist/$video" 2>/dev/null
  "${display[@]}" ./parvo-capture --sheet "$dist/$sheet" --every 30 --size 320x180 2>/dev/null
else
  "${display[@]}" ./parvo-capture --size 1920x1080 --fps 60 --preset medium --output "$dist/$video" 2>/dev/null
  "${display[@]}" ./parvo-capture --sheet "$dist/$sheet" --every 5 --size 320x180 2>/dev/null
fi
# The title written over the sea.
"${display[@]}" ./parvo-capture --format png --start 11 --end 11.05 --fps 20 --size 1280x720 --output "$stage/poster" \
  2>/dev/null
cp "$stage/poster/frame_000000.png" "$dist/$poster"
cd "$repo"

(cd "$dist" && sha256sum "$linux.tar.gz" "$windows.zip" "$web.zip" "$video" "$sheet" "$poster" > SHA256SUMS)
bash scripts/release-page.sh "$dist" "$version" data/parvo.nfo > "$dist/index.html"
echo "release $version written to $dist:"
ls -l "$dist"
