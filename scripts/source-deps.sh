# Shared by windows-deps.sh and web-deps.sh, which build libraries from
# Debian's own source packages for another platform; sourced, not run.
# Expects: $src (where sources are unpacked), $prefix (the install prefix)
# and $deps_name (the script's name, for messages).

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
