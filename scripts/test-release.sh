#!/usr/bin/env bash
# Tests the release (scripts/release.sh --quick, written twice, the second
# time from empty build folders): every file of dist/ is there and its
# checksum holds; the packages come out the same byte for byte; the Linux
# package holds what it should, and in a minimal Debian 12 root without
# compilers or Cg (scripts/clean-root.sh) its program finds every library
# and the capture run from its folder draws the show's frames; the Windows
# package holds what it should and its program imports only what Windows
# has; the release page renders in headless Chromium.
# Needs the Linux and Windows builds (scripts/test.sh makes them first).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

work=$(mktemp -d)
root=
cleanup() {
  if [ -n "$root" ]; then
    for m in "$root/opt/parvo-test" "$root/dev" "$root/proc"; do umount -l "$m" 2>/dev/null || true; done
    rmdir "$root/opt/parvo-test" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

version=$(bash scripts/version.sh)
linux=parvo-$version-linux-x86_64
windows=parvo-$version-windows
bash scripts/release.sh --quick --dist "$work/a" >/dev/null
# The second from empty build folders: nothing of the first run's outputs
# may carry over into it.
bash scripts/release.sh --quick --dist "$work/b" --builds "$work/builds" >/dev/null
dist=$work/a

files="$linux.tar.gz $windows.zip parvo-$version-1080p.mp4 parvo-$version-sheet.png parvo-$version-poster.png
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
for package in "$linux.tar.gz" "$windows.zip"; do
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

expected="$linux/LICENSE-Cg.txt $linux/README.txt $linux/baseparvo.tv3 $linux/libCg.so $linux/libCgGL.so $linux/parvo $linux/parvo.nfo"
listed=$(tar tzf "$dist/$linux.tar.gz" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
cmp -s /usr/lib/x86_64-linux-gnu/libCg.so <(tar xzf "$dist/$linux.tar.gz" -O "$linux/libCg.so") && unmodified=1 || unmodified=0
if [ "$listed" = "$expected" ] && [ $unmodified -eq 1 ]; then
  pass "release.TheLinuxPackageHoldsTheProgramDataAndTheUnmodifiedCgRuntime"
else
  echo "  holds: $listed (Cg runtime unmodified: $unmodified)"
  fail "release.TheLinuxPackageHoldsTheProgramDataAndTheUnmodifiedCgRuntime"
fi

# In the clean root: every library found, and the show's frames drawn. The
# capture program is not part of the package; it is put beside the program
# for this test, and needs the same libraries.
root=$(bash scripts/clean-root.sh)
mkdir -p "$root/opt/parvo-test" "$work/mounted"
mount --bind "$work/mounted" "$root/opt/parvo-test"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
tar xzf "$dist/$linux.tar.gz" -C "$work/mounted"
cp build/parvo-capture "$work/mounted/$linux/"
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root sh -c 'cd "$1" && shift && exec "$@"' in-root \
    "/opt/parvo-test/$linux" "$@"
}
unresolved=$(in_root ldd ./parvo ./parvo-capture 2>&1 | grep -c 'not found' || true)
cg=$(in_root ldd ./parvo | awk '/libCg.so/ {print $3}' | sed 's|/\./|/|')
if [ "$unresolved" -eq 0 ] && [ "$cg" = "/opt/parvo-test/$linux/libCg.so" ]; then
  pass "release.TheLinuxProgramFindsEveryLibraryInACleanSystem"
else
  in_root ldd ./parvo ./parvo-capture | grep -E 'not found|libCg' | sed 's/^/  /'
  fail "release.TheLinuxProgramFindsEveryLibraryInACleanSystem"
fi
shot="--format png --start 8 --end 10 --fps 1 --size 320x180"
in_root xvfb-run -a -s "-screen 0 1280x720x24" ./parvo-capture $shot --output frames >/dev/null 2>&1 || true
(cd build && xvfb-run -a -s "-screen 0 1280x720x24" ./parvo-capture $shot --output "$work/host" >/dev/null 2>&1)
same=1
for frame in frame_000000.png frame_000001.png; do
  [ -f "$work/mounted/$linux/frames/$frame" ] || { echo "  the clean root drew no $frame"; same=0; continue; }
  build/tools/imagediff/imagediff "$work/host/$frame" "$work/mounted/$linux/frames/$frame" \
    --min-ssim 0.98 --max-mean 2 >/dev/null || { echo "  $frame differs from the build's"; same=0; }
done
if [ $same -eq 1 ]; then pass "release.TheLinuxPackagePlaysTheShowInACleanSystem"; else fail "release.TheLinuxPackagePlaysTheShowInACleanSystem"; fi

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

# The page, rendered: the show's sheet and the dark page around it give it
# many colours; a page that failed to render is one or two.
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,2200 \
  --screenshot="$work/page.png" "file://$dist/index.html" >/dev/null 2>&1 || true
colours=$( [ -f "$work/page.png" ] && identify -format '%k' "$work/page.png" || echo 0)
links=$(grep -c '<a href="parvo-' "$dist/index.html" || true)
if [ "$colours" -gt 500 ] && [ "$links" -ge 4 ] && grep -q '<video' "$dist/index.html"; then
  pass "release.ThePageShowsTheShowAndItsDownloads"
  [ -z "${PARVO_KEEP_PAGE:-}" ] || cp "$work/page.png" "$PARVO_KEEP_PAGE"
else
  echo "  $colours colours in the screenshot, $links download links"
  fail "release.ThePageShowsTheShowAndItsDownloads"
fi

echo "$failures release tests failed"
[ $failures -eq 0 ]
