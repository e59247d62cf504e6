# Shared by windows-deps.sh and web-deps.sh, which build libraries from
# Debian's own source packages for another platform; sourced, not run.
# Expects: $src (where sources are unpacked), $prefix (the install prefix),
# $deps_name (the script's name, for messages), the platform's $CC, $CXX,
# $AR, $CFLAGS and $CXXFLAGS, and, before build_freetype, its cmake_lib.

# Unpacks a source package once: into a scratch folder first, moved into the
# cache only when whole, so a run that was stopped half-way leaves nothing
# that a later run would take for the sources. Fails, with the reason, when
# apt cannot fetch the package. Callers assign its output (d=$(fetch ...)):
# a failing substitution inside an argument would not stop the script.
fetch() { # source package, folder prefix -> its unpacked folder
  local pkg=$1 dir tmp
  dir=$(find "$src" -maxdepth 1 -type d -name "$2-*" | head -1)
  if [ -n "$dir" ] && [ -f "$dir/.unpacked" ]; then echo "$dir"; return 0; fi
  if [ -n "$dir" ]; then rm -rf --one-file-system "$dir"; fi
  tmp=$(mktemp -d "$src/.fetch-$pkg.XXXXXX")
  if ! (cd "$tmp" && apt-get source -q -t bookworm "$pkg" >&2); then
    rm -rf --one-file-system "$tmp"
    echo "$deps_name: apt-get source $pkg failed" >&2
    return 1
  fi
  dir=$(find "$tmp" -maxdepth 1 -type d -name "$2-*" | head -1)
  if [ -z "$dir" ]; then
    rm -rf --one-file-system "$tmp"
    echo "$deps_name: apt-get source $pkg gave no $2-* folder" >&2
    return 1
  fi
  touch "$dir/.unpacked"
  mv "$dir" "$src/"
  rm -rf --one-file-system "$tmp"
  echo "$src/$(basename "$dir")"
}

# The libraries built by hand get pkg-config files like Debian's, so the
# project finds every library the same way on every build.
pc_file() { # name, libs, cflags
  mkdir -p "$prefix/lib/pkgconfig"
  cat > "$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $1
Description: $1, built from Debian's source by $deps_name
Version: 0
Libs: -L\${libdir} $2
Cflags: -I\${includedir} $3
PC
}

built() { [ -f "$prefix/.$1.done" ]; }
done_() { touch "$prefix/.$1.done"; }

# The recipes that are the same on both platforms.

# zlib's contrib/minizip has no build of its own; `extra` names the
# platform's own files beside the three every platform needs.
build_minizip() { # extra sources without .c
  local d f objs=() headers=(ioapi.h unzip.h zip.h crypt.h)
  d=$(fetch zlib zlib)
  d=$d/contrib/minizip
  mkdir -p "$prefix/include/minizip"
  for f in ioapi unzip zip "$@"; do objs+=("$f.o"); done
  for f in "$@"; do headers+=("$f.h"); done
  (cd "$d" && rm -f ./*.o
   for f in "${objs[@]}"; do
     $CC $CFLAGS -I"$prefix/include" -c "${f%.o}.c" -o "$f" >&2
   done
   $AR rcs "$prefix/lib/libminizip.a" "${objs[@]}"
   cp "${headers[@]}" "$prefix/include/minizip/")
  pc_file minizip "-lminizip -lz" "-I\${includedir}/minizip"
}

build_freetype() {
  local d
  d=$(fetch freetype freetype)
  cmake_lib "$d" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
}

# TinyXML's source package builds only a shared library.
build_tinyxml() {
  local d f
  d=$(fetch tinyxml tinyxml)
  (cd "$d" && rm -f ./*.o
   for f in tinyxml tinystr tinyxmlerror tinyxmlparser; do
     $CXX $CXXFLAGS -DTIXML_USE_STL -c "$f.cpp" -o "$f.o" >&2
   done
   $AR rcs "$prefix/lib/libtinyxml.a" tinyxml.o tinystr.o tinyxmlerror.o tinyxmlparser.o
   cp tinyxml.h tinystr.h "$prefix/include/")
  pc_file tinyxml "-ltinyxml" "-DTIXML_USE_STL"
}
