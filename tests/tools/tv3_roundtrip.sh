#!/usr/bin/env bash
# An archive the packer writes with a password passes unrar's test, extracts
# byte-identical with unrar, and reads back entry by entry with tv3 cat.
set -euo pipefail
tv3=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/Shaders/Deep" "$work/out"
head -c 300000 /dev/urandom > "$work/src/random.bin"
printf '<demo/>\n' > "$work/src/demo.xml"
printf 'float4 main() : COLOR { return 1; }' > "$work/src/Shaders/Deep/a.cg"
: > "$work/src/empty.txt"

"$tv3" pack --password 's3cret pass' "$work/t.tv3" "$work/src"
unrar t -p's3cret pass' "$work/t.tv3" > "$work/test.log" || { cat "$work/test.log"; exit 1; }
grep -q 'All OK' "$work/test.log"
(cd "$work/out" && unrar x -inul -p's3cret pass' "$work/t.tv3")
diff -r "$work/src" "$work/out"

for f in random.bin demo.xml Shaders/Deep/a.cg; do
  "$tv3" cat --password 's3cret pass' "$work/t.tv3" "$f" | cmp - "$work/src/$f"
done
"$tv3" list "$work/t.tv3" | grep -q 'Shaders\\Deep\\a.cg'

# A missing entry and a wrong password both end with a non-zero status.
if "$tv3" cat --password 's3cret pass' "$work/t.tv3" nothing > /dev/null 2>&1; then exit 1; fi
if "$tv3" cat --password wrong "$work/t.tv3" demo.xml > /dev/null 2>&1; then exit 1; fi
echo "round trip ok"
