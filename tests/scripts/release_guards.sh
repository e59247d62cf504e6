#!/usr/bin/env bash
# The release scripts refuse what would lose data or publish a broken page:
# release.sh empties only a folder it wrote (or a new or empty one), resolved
# from the caller's folder; release-page.sh fails when a file or a checksum
# the page shows is missing. Usage: release_guards.sh REPO
set -uo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # name, expected exit code, actual exit code
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1 (exit $3, expected $2)"; failures=$((failures + 1)); fi
}

# Folders the release must not empty. Every refusal comes before any build,
# so these runs are quick.
mkdir -p "$work/home/docs" "$work/caller/dist" "$work/empty" "$work/release/builds"
echo keep > "$work/home/docs/letter.txt"
echo keep > "$work/caller/dist/notes.txt"
# A link to an empty folder: only the link check refuses it (an empty folder is taken).
ln -s "$work/empty" "$work/link"
touch "$work/release/.parvo-release"
# Each case: name, the refusal's words, then release.sh's arguments.
cases=(
  "a folder that is not empty|is not empty and was not written by the release|--dist|$work/home"
  "a link to a folder|is not a folder|--dist|$work/link"
  "a file|is not a folder|--dist|$work/home/docs/letter.txt"
  "a release folder that holds the builds|would be emptied with the build folder $work/release/builds/linux inside it|--dist|$work/release|--builds|$work/release/builds"
)
for c in "${cases[@]}"; do
  IFS='|' read -r -a fields <<< "$c"
  name=${fields[0]} words=${fields[1]}
  bash "$repo/scripts/release.sh" --quick "${fields[@]:2}" > "$work/out" 2>&1
  check "release.sh refuses $name" 2 $?
  grep -qF -- "$words" "$work/out" || { echo "FAIL the refusal of $name does not say '$words':"; cat "$work/out"; failures=$((failures + 1)); }
done
[ -d "$work/empty" ] && [ -L "$work/link" ] || { echo "FAIL the link or its folder was removed"; failures=$((failures + 1)); }
# A relative folder is the caller's, not the repository's.
(cd "$work/caller" && bash "$repo/scripts/release.sh" --quick --dist dist > "$work/out" 2>&1)
check "release.sh resolves --dist from the caller's folder" 2 $?
grep -q "$work/caller/dist" "$work/out" || { echo "FAIL the refusal names $work/caller/dist"; cat "$work/out"; failures=$((failures + 1)); }
for f in "$work/home/docs/letter.txt" "$work/caller/dist/notes.txt"; do
  [ -f "$f" ] || { echo "FAIL $f was removed"; failures=$((failures + 1)); }
done

# The page: every file it shows and every checksum it lists must be there.
page=$work/page
mkdir -p "$page"
files=(parvo-1-linux-x86_64.tar.gz parvo-1-windows.zip parvo-1-web.zip parvo-1-1080p.mp4 parvo-1-sheet.png
       parvo-1-poster.png)
for f in "${files[@]}"; do echo "$f" > "$page/$f"; done
mkdir "$page/play"
for f in index.html parvo.js parvo.wasm baseparvo.tv3; do echo "$f" > "$page/play/$f"; done
echo "an nfo" > "$page/nfo"
(cd "$page" && sha256sum "${files[@]:0:5}" > SHA256SUMS)
bash "$repo/scripts/release-page.sh" "$page" 1 "$page/nfo" > "$page/index.html" 2> "$work/err"
check "release-page.sh writes the page" 0 $?
[ "$(grep -c '<td><code>[0-9a-f]\{64\}</code>' "$page/index.html")" -eq 5 ] \
  || { echo "FAIL the page lists five checksums"; failures=$((failures + 1)); }
grep -v parvo-1-sheet.png "$page/SHA256SUMS" > "$work/sums" && cp "$work/sums" "$page/SHA256SUMS"
bash "$repo/scripts/release-page.sh" "$page" 1 "$page/nfo" > /dev/null 2> "$work/err"
check "release-page.sh fails on a missing checksum" 1 $?
(cd "$page" && sha256sum "${files[@]:0:5}" > SHA256SUMS)
rm "$page/play/parvo.wasm"
bash "$repo/scripts/release-page.sh" "$page" 1 "$page/nfo" > /dev/null 2> "$work/err"
check "release-page.sh fails on a missing part of the browser's show" 1 $?
echo parvo.wasm > "$page/play/parvo.wasm"
rm "$page/parvo-1-windows.zip"
bash "$repo/scripts/release-page.sh" "$page" 1 "$page/nfo" > /dev/null 2> "$work/err"
check "release-page.sh fails on a missing download" 1 $?

[ "$failures" -eq 0 ]
