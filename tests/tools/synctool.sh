#!/usr/bin/env bash
# synctool between the show's sync file and the Rocket editor's project: the
# editor's own layout (rows on the root, past the last key), the track order
# and bookmarks both ways, and the grid taken from the options, the project
# or the sync file being replaced, never guessed.
set -euo pipefail
synctool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat > "$dir/sync.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<sync bpm="128" rowsPerBeat="8">
  <track name="a" column="2">
    <key row="0" value="1" interpolation="linear"/>
  </track>
  <track name="b" column="0">
    <key row="40" value="2" interpolation="catmullrom"/>
  </track>
  <track name="c" column="1">
    <key row="8" value="-3" interpolation="ramp"/>
  </track>
  <bookmark row="16"/>
  <bookmark row="64"/>
</sync>
XML

"$synctool" to-rocket "$dir/sync.xml" "$dir/show.rocket" 2> "$dir/said"
grep -q '1 curve keys go to Rocket as smooth' "$dir/said" || fail "the curve was not counted: $(cat "$dir/said")"
# 64 is the last row that matters (a bar is 32 rows): the bar after its own ends at row 128.
grep -q '^<sync rows="128">$' "$dir/show.rocket" || fail "no rows on the root: $(head -3 "$dir/show.rocket")"
grep -q '^  <tracks>$' "$dir/show.rocket" || fail "<tracks> carries attributes"
[ "$(grep -o 'track name="[a-z]"' "$dir/show.rocket" | tr '\n' ' ')" = 'track name="b" track name="c" track name="a" ' ] ||
  fail "the editor's column order was lost: $(grep -o 'track name="[a-z]"' "$dir/show.rocket")"
grep -q '<bookmark row="64"/>' "$dir/show.rocket" || fail "the bookmarks were lost"
"$synctool" to-rocket "$dir/sync.xml" "$dir/long.rocket" --rows 5000 2> /dev/null
grep -q '^<sync rows="5000">$' "$dir/long.rocket" || fail "--rows was not taken"

# The editor's file says no grid: nothing to take it from is refused, and nothing is written.
if "$synctool" from-rocket "$dir/show.rocket" "$dir/new.xml" 2> "$dir/said"; then fail "a grid was guessed"; fi
grep -q 'does not say its tempo or rows a beat, and there is no .*new.xml to take it from: give --bpm and --rows-per-beat' "$dir/said" ||
  fail "the refusal does not say why: $(cat "$dir/said")"
[ ! -e "$dir/new.xml" ] || fail "a file was written"
if "$synctool" from-rocket "$dir/show.rocket" "$dir/new.xml" --bpm 128 2> "$dir/said"; then fail "rows a beat was guessed"; fi
grep -q 'give --rows-per-beat' "$dir/said" || fail "$(cat "$dir/said")"

# Given, or from the sync file it replaces: the same file back (the curve as smooth).
sed 's/catmullrom/smooth/' "$dir/sync.xml" > "$dir/expected.xml"
"$synctool" from-rocket "$dir/show.rocket" "$dir/given.xml" --bpm 128 --rows-per-beat 8 2> /dev/null
diff "$dir/expected.xml" "$dir/given.xml" || fail "given the grid, the round trip changed the file"
cp "$dir/sync.xml" "$dir/replaced.xml"
"$synctool" from-rocket "$dir/show.rocket" "$dir/replaced.xml" 2> /dev/null
diff "$dir/expected.xml" "$dir/replaced.xml" || fail "the replaced file's grid was not kept"

# Another editor's project that carries its grid.
cat > "$dir/other.rocket" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<rootElement><tracks rows="100" rowsPerBeat="6" beatsPerMin="140"><track name="x"><key row="3" value="1" interpolation="0"/></track></tracks></rootElement>
XML
"$synctool" from-rocket "$dir/other.rocket" "$dir/other.xml" 2> /dev/null
grep -q '<sync bpm="140" rowsPerBeat="6">' "$dir/other.xml" || fail "the project's grid was not taken: $(head -2 "$dir/other.xml")"
echo "1 passed, 0 failed"
