#!/usr/bin/env bash
# Tests the release (scripts/release.sh --quick, written twice, the second
# time from empty build folders): every file of dist/ is there and its
# checksum holds; the packages come out the same byte for byte; the Linux
# package holds what it should, its program references nothing newer than
# glibc 2.31 and needs only what a desktop has, and in a Debian 11, 12 and 13
# desktop root (scripts/desktop-root.sh: GTK 3, Mesa, Xvfb; no compilers,
# SDL, TinyXML or Cg) it finds every library, its launcher comes up and the
# capture run from its folder draws the show's frames; the Windows
# package holds what it should and its program imports only what Windows
# has; the browser's zip holds the page, the program and the data, and the
# page's play/ is the same; the release page renders in headless Chromium.
# Needs the Linux and Windows builds (scripts/test.sh makes them first).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

work=$(mktemp -d)
root=
xvfb=
unmount_root() {
  if [ -n "$root" ]; then
    for m in "$root/opt/parvo-test" "$root/dev" "$root/proc"; do umount -l "$m" 2>/dev/null || true; done
    rmdir "$root/opt/parvo-test" 2>/dev/null || true
  fi
  root=
}
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  unmount_root
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

version=$(bash scripts/version.sh)
linux=parvo-$version-linux-x86_64
windows=parvo-$version-windows
web=parvo-$version-web
bash scripts/release.sh --quick --dist "$work/a" >/dev/null
# The second from empty build folders: nothing of the first run's outputs
# may carry over into it.
bash scripts/release.sh --quick --dist "$work/b" --builds "$work/builds" >/dev/null
dist=$work/a

files="$linux.tar.gz $windows.zip $web.zip parvo-$version-1080p.mp4 parvo-$version-sheet.png parvo-$version-poster.png
       index.html SHA256SUMS"
missing=0
for f in $files; do [ -s "$dist/$f" ] || { echo "  missing $f"; missing=1; }; done
if [ $missing -eq 0 ] && (cd "$dist" && sha256sum --quiet -c SHA256SUMS); then
  pass "release.WritesEveryFileWithItsChecksum"
else
  fail "release.WritesEveryFileWithItsChecksum"
fi

# Each file inside a package, by checksum, for saying which ones differ.
contents() { # package
  local unpacked
  unpacked=$(mktemp -d)
  case $1 in
    *.tar.gz) tar xzf "$1" -C "$unpacked" ;;
    *.zip) unzip -q "$1" -d "$unpacked" ;;
  esac
  (cd "$unpacked" && find . -type f | LC_ALL=C sort | xargs sha256sum)
  rm -rf "$unpacked"
}
same=1
for package in "$linux.tar.gz" "$windows.zip" "$web.zip"; do
  if ! cmp -s "$work/a/$package" "$work/b/$package"; then
    same=0
    echo "  $package differs; the files that do:"
    diff <(contents "$work/a/$package") <(contents "$work/b/$package") | sed -n 's/^> /    /p' || true
  fi
done
if [ $same -eq 1 ]; then
  pass "release.ThePackagesComeOutTheSameTwice"
else
  fail "release.ThePackagesComeOutTheSameTwice"
fi

expected="$linux/README.txt $linux/baseparvo.tv3 $linux/parvo $linux/parvo.nfo"
listed=$(tar tzf "$dist/$linux.tar.gz" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [ "$listed" = "$expected" ]; then
  pass "release.TheLinuxPackageHoldsTheProgramAndItsDataAlone"
else
  echo "  holds: $listed"
  fail "release.TheLinuxPackageHoldsTheProgramAndItsDataAlone"
fi

# What the program asks of the system: glibc 2.31 at most, no C++ runtime
# (it is inside), and only libraries every desktop with GTK 3 and OpenGL has.
mkdir -p "$work/mounted"
tar xzf "$dist/$linux.tar.gz" -C "$work/mounted"
package=$work/mounted/$linux
newest=$(objdump -T "$package/parvo" | grep -o 'GLIBC_2\.[0-9]*' \
         | sort -uV | tail -1)
cxx=$(objdump -T "$package/parvo" | grep -c 'GLIBCXX_\|CXXABI_' || true)
allowed='^(libc|libm|libdl|libpthread|librt|ld-linux-x86-64)\.so|^libGL\.so\.1$|^lib(gtk|gdk)-3\.so\.0$|^lib(gdk_pixbuf|gio|gobject|glib)-2\.0\.so\.0$|^libcairo\.so\.2$'
others=$(readelf -d "$package/parvo" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | grep -vE "$allowed" || true)
if [ -n "$newest" ] && [ "$(printf '%s\n' "$newest" GLIBC_2.31 | sort -V | tail -1)" = GLIBC_2.31 ] && [ "$cxx" -eq 0 ] &&
   [ -z "$others" ]; then
  pass "release.TheLinuxProgramAsksOnlyForGlibc231AndADesktopsLibraries"
else
  echo "  newest glibc symbol: $newest; C++ runtime symbols: $cxx; other libraries: $others"
  fail "release.TheLinuxProgramAsksOnlyForGlibc231AndADesktopsLibraries"
fi

# In each desktop root: every library found, the launcher on the screen, and
# the show's frames drawn. The capture program is not part of the package;
# the one built beside the packaged program is put in its folder for this
# test, and needs the same libraries.
cp build-portable/parvo-capture "$package/"
shot="--format png --start 8 --end 10 --fps 1 --size 320x180"
# The packaged programs shade in GLSL from the archive's translations; the build's, the same way.
(cd build && xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ./parvo-capture $shot --shading glsl --output "$work/host" >/dev/null 2>&1)
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root NO_AT_BRIDGE=1 ${DISPLAY:+DISPLAY=$DISPLAY} \
    sh -c 'cd "$1" && shift && exec "$@"' in-root "/opt/parvo-test/$linux" "$@"
}
for suite in bullseye bookworm trixie; do
  root=$(bash scripts/desktop-root.sh "$suite")
  mkdir -p "$root/opt/parvo-test"
  mount --bind "$work/mounted" "$root/opt/parvo-test"
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  rm -rf "$package/frames"

  unresolved=$(in_root ldd ./parvo ./parvo-capture 2>&1 | grep -c 'not found' || true)
  if [ "$unresolved" -eq 0 ]; then
    pass "release.TheLinuxProgramFindsEveryLibraryOn-$suite"
  else
    in_root ldd ./parvo ./parvo-capture | grep -E 'not found' | sed 's/^/  /'
    fail "release.TheLinuxProgramFindsEveryLibraryOn-$suite"
  fi

  # The root's own X server; its abstract socket lets this side look at it.
  rm -f "$work/display"
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset \
    -ac 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display" 2>/dev/null)"
  in_root ./parvo >"$work/launcher.log" 2>&1 &
  launcher=$!
  # A window is mapped before GTK has drawn it: the screen is looked at
  # until the launcher's colours are on it, not once at a fixed moment.
  # The deadlines only bound a launcher that never comes.
  window=
  colours=0
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Parvo' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$launcher" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$window" ]; then
    for _ in $(seq 300); do
      if import -window root "$work/launcher-$suite.png" 2>/dev/null; then
        colours=$(identify -format '%k' "$work/launcher-$suite.png")
        [ "$colours" -gt 50 ] && break
      fi
      sleep 0.1
    done
  fi
  if [ -n "$window" ] && [ "$colours" -gt 50 ]; then
    pass "release.TheLauncherComesUpOn-$suite"
    [ -z "${PARVO_KEEP_SHOTS:-}" ] || cp "$work/launcher-$suite.png" "$PARVO_KEEP_SHOTS/"
  else
    if [ -z "$window" ]; then
      kill -0 "$launcher" 2>/dev/null && echo "  no launcher window in 60 s" || echo "  the launcher ended without a window"
    else
      echo "  the launcher's window had $colours colours after 30 s"
    fi
    sed 's/^/  launcher: /' "$work/launcher.log" | tail -20
    fail "release.TheLauncherComesUpOn-$suite"
  fi
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true

  in_root ./parvo-capture $shot --output frames >/dev/null 2>&1 || true
  same=1
  # Each root draws with its own Mesa: Debian 12's and 13's give the build's
  # bytes; Debian 11's Mesa 20.3 rasterises a little differently (a mean of
  # 2.1 levels, SSIM 0.996). A frame one second off is 6.5 levels and 0.91.
  for frame in frame_000000.png frame_000001.png; do
    [ -f "$package/frames/$frame" ] || { echo "  $suite drew no $frame"; same=0; continue; }
    build/tools/imagediff/imagediff "$work/host/$frame" "$package/frames/$frame" --min-ssim 0.98 --max-mean 4 ||
      { echo "  $frame differs from the build's"; same=0; }
  done
  if [ $same -eq 1 ]; then pass "release.TheLinuxPackagePlaysTheShowOn-$suite"; else fail "release.TheLinuxPackagePlaysTheShowOn-$suite"; fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
  unset DISPLAY
  unmount_root
done

expected="$windows/README.txt $windows/baseparvo.tv3 $windows/parvo.exe $windows/parvo.nfo"
listed=$(unzip -Z1 "$dist/$windows.zip" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
unzip -p "$dist/$windows.zip" "$windows/parvo.exe" > "$work/parvo.exe"
if [ "$listed" = "$expected" ] && bash tests/windows/imports.sh "$work/parvo.exe" >/dev/null; then
  pass "release.TheWindowsPackageHoldsAProgramThatImportsOnlyWindows"
else
  echo "  holds: $listed"
  bash tests/windows/imports.sh "$work/parvo.exe" | sed 's/^/  /' || true
  fail "release.TheWindowsPackageHoldsAProgramThatImportsOnlyWindows"
fi

web_files="baseparvo.tv3 index.html page.js parvo.js parvo.nfo parvo.wasm"
expected=$(for f in $web_files; do printf '%s/%s ' "$web" "$f"; done | sed 's/ $//')
listed=$(unzip -Z1 "$dist/$web.zip" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
mkdir "$work/web"
unzip -q "$dist/$web.zip" -d "$work/web"
played=$(cd "$dist/play" && find . -type f | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [ "$listed" = "$expected" ] && [ "$played" = "$(for f in $web_files; do printf './%s ' "$f"; done | sed 's/ $//')" ] &&
   diff -r "$work/web/$web" "$dist/play" >/dev/null && grep -q '<a class="play" href="play/index.html">' "$dist/index.html"; then
  pass "release.TheBrowsersShowIsZippedAndPlayedFromThePage"
else
  echo "  the zip holds: $listed; play/ holds: $played"
  diff -rq "$work/web/$web" "$dist/play" | sed 's/^/  /' || true
  fail "release.TheBrowsersShowIsZippedAndPlayedFromThePage"
fi

# The page, rendered: the show's sheet and the dark page around it give it
# many colours; a page that failed to render is one or two.
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,2200 \
  --screenshot="$work/page.png" "file://$dist/index.html" >/dev/null 2>&1 || true
colours=$( [ -f "$work/page.png" ] && identify -format '%k' "$work/page.png" || echo 0)
links=$(grep -c '<a href="parvo-' "$dist/index.html" || true)
if [ "$colours" -gt 500 ] && [ "$links" -ge 5 ] && grep -q '<video' "$dist/index.html"; then
  pass "release.ThePageShowsTheShowAndItsDownloads"
  [ -z "${PARVO_KEEP_PAGE:-}" ] || cp "$work/page.png" "$PARVO_KEEP_PAGE"
else
  echo "  $colours colours in the screenshot, $links download links"
  fail "release.ThePageShowsTheShowAndItsDownloads"
fi

echo "$failures release tests failed"
[ $failures -eq 0 ]
