#!/usr/bin/env bash
# Builds the show for the browser into build-web/ (or WEB_BUILD): index.html
# and page.js (the page, app/web/), parvo.js and parvo.wasm (the program,
# WebAssembly on WebGL 2), baseparvo.tv3 (the data archive the main build,
# build/ or LINUX_BUILD, packs with the shaders' ESSL translations) and
# parvo.nfo. Any static host serves the folder:
# cd build-web && python3 -m http.server, then open the page.
# Sets up what it needs first: Debian's emscripten and Node modules
# (scripts/setup.sh), the libraries built from Debian's sources
# (scripts/web-deps.sh, cached in /var/cache/parvo-web).
# Usage: web.sh [WEB_BUILD [LINUX_BUILD]]
set -euo pipefail
web_build=$(realpath -m -- "${1:-build-web}")
linux_build=$(realpath -m -- "${2:-build}")
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The data archive comes from the main build.
cmake -S . -B "$linux_build" -G Ninja >/dev/null
cmake --build "$linux_build" --target data_archive
prefix=$(bash scripts/web-deps.sh)

# Emscripten's optimiser runs on Debian's Node modules, and the programs it
# makes for its checks run on this Node only without Node's own fetch.
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig" EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
emcmake cmake -S . -B "$web_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
  -DPARVO_ARCHIVE="$linux_build/baseparvo.tv3" >/dev/null
cmake --build "$web_build"
echo "$web_build holds the page: cd $web_build && python3 -m http.server"
