#!/usr/bin/env bash
# Builds the Windows build's libraries (zlib, minizip, libpng, libjpeg,
# FreeType, TinyXML, libogg, libvorbis and the unrar library) as static
# mingw-w64 libraries from Debian's own source packages. Everything is cached
# on the machine: each library has a stamp file, so a second run skips what it
# already built. Prints the install prefix.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${PARVO_WINDOWS_CACHE:-/var/cache/parvo-windows}
prefix="$cache/deps"
src="$cache/src"
host=x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$prefix/include" "$prefix/lib" "$src"

export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib \
       RC=$host-windres
export CFLAGS="-O2" CXXFLAGS="-O2"

deps_name=windows-deps.sh
# shellcheck source=scripts/source-deps.sh
. "$here/source-deps.sh"

if ! built zlib; then
  d=$(fetch zlib zlib)
  (cd "$d" && make distclean >/dev/null 2>&1 || true
   CHOST=$host ./configure --static --prefix="$prefix" >&2 && make -j"$jobs" libz.a >&2 && make install >&2)
  done_ zlib
fi

if ! built minizip; then build_minizip iowin32; done_ minizip; fi

autotools() { # folder, extra configure arguments
  local d=$1; shift
  (cd "$d" && { [ -x configure ] || autoreconf -fi >&2; } \
   && ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@" >&2 \
   && make -j"$jobs" >&2 && make install >&2)
}

if ! built libpng; then d=$(fetch libpng1.6 libpng1.6); autotools "$d"; done_ libpng; fi
if ! built libogg; then d=$(fetch libogg libogg); autotools "$d"; done_ libogg; fi
if ! built libvorbis; then
  d=$(fetch libvorbis libvorbis)
  autotools "$d" --disable-docs --disable-examples \
    --with-ogg="$prefix"
  # Static libraries bring their dependencies along in the link line.
  sed -i -E '/^Libs:/{/-logg/!s/$/ -lvorbis -logg/}' "$prefix/lib/pkgconfig/vorbisfile.pc" \
    "$prefix/lib/pkgconfig/vorbisenc.pc"
  sed -i -E '/^Libs:/{/-logg/!s/$/ -logg/}' "$prefix/lib/pkgconfig/vorbis.pc"
  done_ libvorbis
fi

toolchain="$here/../cmake/mingw-w64.cmake"
cmake_lib() { # folder, extra cmake arguments
  local d=$1; shift
  rm -rf "$d/build-mingw"
  cmake -S "$d" -B "$d/build-mingw" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DPARVO_WINDOWS_DEPS="$prefix" "$@" >&2
  cmake --build "$d/build-mingw" -j"$jobs" >&2
  cmake --install "$d/build-mingw" >&2
}

if ! built libjpeg; then
  d=$(fetch libjpeg-turbo libjpeg-turbo)
  cmake_lib "$d" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF
  done_ libjpeg
fi

if ! built freetype; then build_freetype; done_ freetype; fi

if ! built tinyxml; then build_tinyxml; done_ tinyxml; fi

if ! built unrar; then
  d=$(fetch unrar-nonfree unrar-nonfree)
  # The library includes Windows headers by capitalised names and uses a
  # Microsoft-only string class; mingw-w64 has lower-case headers only.
  mkdir -p "$d/mingw-shim"
  echo '#include <wbemidl.h>' > "$d/mingw-shim/Wbemidl.h"
  echo '#include <powrprof.h>' > "$d/mingw-shim/PowrProf.h"
  (cd "$d" && make clean >/dev/null 2>&1 || true
   sed -i -E 's/_?bstr_t\(L?"([^"]*)"\)/(BSTR)L"\1"/g' isnt.cpp
   make -j"$jobs" CXX="$CXX" AR="$AR" STRIP=true \
     CXXFLAGS="-O2 -std=c++11 -Wno-logical-op-parentheses -Wno-switch -Wno-dangling-else -I$d/mingw-shim" \
     DEFINES="-DRARDLL -DSILENT -DRAR_SMP -D_FILE_OFFSET_BITS=64 -D_LARGEFILE_SOURCE" \
     LIBFLAGS="" static-lib >&2
   $CXX -O2 -std=c++11 -I"$d/mingw-shim" -DRARDLL -DSILENT -DRAR_SMP -c isnt.cpp -o isnt.o >&2
   $AR rcs libunrar.a isnt.o
   cp libunrar.a "$prefix/lib/"
   mkdir -p "$prefix/include/unrar"
   cp ./*.hpp "$prefix/include/unrar/"
   cp mingw-shim/*.h "$prefix/include/")
  done_ unrar
fi

echo "$prefix"
