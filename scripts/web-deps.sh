#!/usr/bin/env bash
# Builds the browser build's libraries (zlib, minizip, libpng, libjpeg,
# FreeType, TinyXML, libogg, libvorbis, the unrar library and SDL 2) as
# static WebAssembly libraries with Debian's emscripten, from Debian's own
# source packages: emscripten's ports would download them while building,
# which this machine cannot. No threads: a plain static host cannot send the
# headers a page needs for them. Everything is cached on the machine: each
# library has a stamp file, so a second run skips what it already built.
# Prints the install prefix.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${PARVO_WEB_CACHE:-/var/cache/parvo-web}
prefix="$cache/deps"
src="$cache/src"
jobs=$(nproc)
mkdir -p "$prefix/include" "$prefix/lib" "$src"

export CC=emcc CXX=em++ AR=emar RANLIB=emranlib
export CFLAGS="-O2" CXXFLAGS="-O2"
# Emscripten's optimiser runs on Debian's node modules; the programs it makes
# run under this Node (configure's and CMake's checks) only without Node's
# own fetch, which emscripten 3.1.6 takes for a browser's.
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"

deps_name=web-deps.sh
# shellcheck source=scripts/source-deps.sh
. "$here/source-deps.sh"

if ! built zlib; then
  d=$(fetch zlib zlib)
  (cd "$d" && make distclean >/dev/null 2>&1 || true
   ./configure --static --prefix="$prefix" >&2 && make -j"$jobs" libz.a >&2 && make install >&2)
  done_ zlib
fi

if ! built minizip; then build_minizip; done_ minizip; fi

# A host their config.sub knows (not "emscripten"): configure then
# cross-compiles with emcc and runs nothing it builds.
autotools() { # folder, extra configure arguments
  local d=$1; shift
  (cd "$d" && { [ -x configure ] || autoreconf -fi >&2; } \
   && emconfigure ./configure --host=wasm32-unknown-linux --prefix="$prefix" --disable-shared --enable-static \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@" >&2 \
   && emmake make -j"$jobs" >&2 && emmake make install >&2)
}

if ! built libpng; then d=$(fetch libpng1.6 libpng1.6); autotools "$d" --disable-hardware-optimizations; done_ libpng; fi
if ! built libogg; then d=$(fetch libogg libogg); autotools "$d"; done_ libogg; fi
if ! built libvorbis; then
  d=$(fetch libvorbis libvorbis)
  autotools "$d" --disable-docs --disable-examples --disable-oggtest --with-ogg="$prefix"
  # Static libraries bring their dependencies along in the link line.
  sed -i -E '/^Libs:/{/-logg/!s/$/ -lvorbis -logg/}' "$prefix/lib/pkgconfig/vorbisfile.pc" \
    "$prefix/lib/pkgconfig/vorbisenc.pc"
  sed -i -E '/^Libs:/{/-logg/!s/$/ -logg/}' "$prefix/lib/pkgconfig/vorbis.pc"
  done_ libvorbis
fi

cmake_lib() { # folder, extra cmake arguments
  local d=$1; shift
  rm -rf "$d/build-web"
  # CMake's checks run under this Node, which no longer takes the option
  # emscripten's platform file gives it (--experimental-wasm-threads).
  emcmake cmake -S "$d" -B "$d/build-web" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
    "$@" >&2
  cmake --build "$d/build-web" -j"$jobs" >&2
  cmake --install "$d/build-web" >&2
}

if ! built libjpeg; then
  d=$(fetch libjpeg-turbo libjpeg-turbo)
  cmake_lib "$d" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
  done_ libjpeg
fi

if ! built freetype; then build_freetype; done_ freetype; fi

if ! built tinyxml; then build_tinyxml; done_ tinyxml; fi

if ! built unrar; then
  d=$(fetch unrar-nonfree unrar-nonfree)
  # Without RAR_SMP: the library makes no threads. It reports errors by
  # exceptions, which emscripten catches only where asked to.
  (cd "$d" && make clean >/dev/null 2>&1 || true
   emmake make -j"$jobs" CXX="$CXX" AR="$AR" STRIP=true \
     CXXFLAGS="-O2 -std=c++11 -fexceptions -Wno-logical-op-parentheses -Wno-switch -Wno-dangling-else" \
     DEFINES="-DRARDLL -DSILENT -D_FILE_OFFSET_BITS=64 -D_LARGEFILE_SOURCE" \
     LIBFLAGS="" static-lib >&2
   cp libunrar.a "$prefix/lib/"
   mkdir -p "$prefix/include/unrar"
   cp ./*.hpp "$prefix/include/unrar/")
  done_ unrar
fi

if ! built sdl2; then
  d=$(fetch libsdl2 libsdl2)
  # The Emscripten platform of SDL's own source: video on a canvas (WebGL),
  # audio through Web Audio, input from the page's events.
  cmake_lib "$d" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
  done_ sdl2
fi

echo "$prefix"
