#!/usr/bin/env bash
# The authors' player over a copy of the content: an edit rebuilds the show at
# the same moment, keeping the pause; a broken script shows its error while
# the last good show plays on; mending it rebuilds again; the sync editor
# saves, keeps and recovers its changes, and saves nothing while the last good
# show plays; Escape quits; the next session hears of the recovery file.
# Arguments: parvo-dev, the authored content folder, the generated folder.
set -euo pipefail
dev=$1 authored=$2 generated=$3

work=$(mktemp -d)
pid= xvfb=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A display of its own: the keys this test presses must not reach the
# windows of tests running beside it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAILED: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
cp -r "$authored" "$work/archive"
script="$work/archive/demo.xml"
log="$work/log"

fail() {
  echo "FAILED: $*"
  echo "--- player output:"
  cat "$log"
  exit 1
}
# Waits until the log has at least count lines matching pattern.
wait_for() {
  local pattern=$1 count=$2 seconds=$3
  for _ in $(seq $((seconds * 10))); do
    [ "$(grep -c -- "$pattern" "$log" || true)" -ge "$count" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the player ended while waiting for '$pattern'"
    sleep 0.1
  done
  fail "no '$pattern' (x$count) within $seconds s"
}
# The show time of the last line matching pattern.
time_of() { grep -- "$1" "$log" | tail -1 | grep -o '[0-9]*\.[0-9]* s' | head -1 | tr -d ' s'; }
key() {
  local win
  win=$(xdotool search --onlyvisible --name '^Parvo' 2>/dev/null | tail -1 || true)
  [ -n "$win" ] && xdotool windowfocus "$win" 2>/dev/null || true
  xdotool key "$1"
}
# A key sent while a rebuilt window is still coming up is lost: it is sent
# again until the player says it acted on it.
press_until() {
  local k=$1 pattern=$2 count=$3
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    key "$k"
    for _ in $(seq 20); do
      [ "$(grep -c -- "$pattern" "$log" || true)" -ge "$count" ] && return 0
      sleep 0.1
    done
  done
  fail "no '$pattern' (x$count) after pressing $k"
}

"$dev" --help > "$work/help" 2>&1 || { echo "FAILED: --help exited $?"; cat "$work/help"; exit 1; }
grep -q '^usage: parvo-dev ' "$work/help" || { echo "FAILED: --help printed no usage"; cat "$work/help"; exit 1; }

"$dev" --data "$work/archive" --data "$generated" --start 60 --size 320x180 --window > "$log" 2>&1 &
pid=$!
wait_for "playing from 60.00 s" 1 120

# An edit while playing: the show goes on from where it was.
sleep 1
echo "<!-- an edit -->" >> "$script"
wait_for "a file changed at" 1 10
changed=$(time_of "a file changed at")
wait_for "playing from" 2 30
resumed=$(time_of "playing from")
awk -v a="$changed" -v b="$resumed" 'BEGIN { exit !(b >= a && b < a + 0.5) }' ||
  fail "changed at $changed s but went on from $resumed s"

# Paused, an edit keeps the time and the pause.
press_until space "paused at" 1
paused=$(time_of "paused at")
echo "<!-- another edit -->" >> "$script"
wait_for "playing from" 3 30
grep "playing from" "$log" | tail -1 | grep -q "playing from $paused s (paused)" ||
  fail "paused at $paused s, but: $(grep 'playing from' "$log" | tail -1)"
press_until space "resumed at" 1

# A broken script: its error, and the last good show goes on.
cp "$script" "$work/good.xml"
sed -i 's|<mainloop>|<mainloop><time from="1" to="oops">|' "$script"
wait_for "the last good show plays on" 1 30
grep -q "Error Parsing Script" "$log" || fail "no script error reported"
grep -q "demo.xml, line [0-9]" "$log" || fail "the error does not say where"
wait_for "playing from" 4 30
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the player ended on a broken script"

# Mended, it rebuilds from the disk again.
cp "$work/good.xml" "$script"
wait_for "playing from" 5 30

# A shader edit rebuilds too; a shader that does not compile is reported by
# name while the last good show plays on.
shader="$work/archive/Shaders/Blit.cg"
cp "$shader" "$work/good.cg"
echo "// an edit" >> "$shader"
wait_for "playing from" 6 30
echo "this is not Cg" >> "$shader"
wait_for "the last good show plays on" 2 30
grep -q "Blit.cg" "$log" || fail "the shader error does not name the shader"
wait_for "playing from" 7 30
cp "$work/good.cg" "$shader"
wait_for "playing from" 8 30

# The sync editor: a track the script reads (the first of its columns), a
# value typed and saved beside a backup, a change kept through a rebuild, and
# one never saved written to a recovery file when the player quits.
sed -i 's|</sync>|<track name="probe"><key row="0" value="1"/></track>&|' "$work/archive/sync.xml"
original=$(cat "$work/archive/sync.xml")
sed -i 's|<mainloop>|&<float name="probe"><track name="probe"/></float>|' "$script"
wait_for "playing from" 9 30
press_until Tab "sync editor open: [0-9]* tracks" 1
press_until space "paused at" 2
key Down; key 4; key 3; key 2; key 1
press_until Return "sync: key set" 1
press_until ctrl+s "saved .*sync.xml" 1
grep -q 'value="4321"' "$work/archive/sync.xml" || fail "the saved file lacks the key: $(cat "$work/archive/sync.xml")"
[ "$(cat "$work/archive/sync.xml.bak")" = "$original" ] || fail "the backup is not the previous version"
key Down; key 5; key 4; key 3; key 2
press_until Return "sync: key set" 2
# While the last good show plays after a failed rebuild, the file on disk may
# be newer than its tracks: nothing is saved over it.
saved=$(cat "$work/archive/sync.xml")
cp "$script" "$work/good.xml"
sed -i 's|<mainloop>|<mainloop><time from="1" to="oops">|' "$script"
wait_for "the last good show plays on" 3 30
wait_for "playing from" 10 30
press_until ctrl+s "not saved: the show on screen is the last good one" 1
[ "$(cat "$work/archive/sync.xml")" = "$saved" ] || fail "the last good show's tracks were saved over the file"
cp "$work/good.xml" "$script"
wait_for "playing from" 11 30
echo "<!-- an edit beside the editor -->" >> "$script"
wait_for "playing from" 12 30
press_until ctrl+s "saved .*sync.xml" 2
grep -q 'value="5432"' "$work/archive/sync.xml" || fail "the unsaved key did not live through the rebuild"

# Free flight, paused: K records the camera where it is, W held flies it
# forward, and K on the next row records where it went.
press_until F2 "free flight:" 1
press_until k "sync: recorded 10 keys" 1
win=$(xdotool search --onlyvisible --name '^Parvo' 2>/dev/null | tail -1 || true)
[ -n "$win" ] && xdotool windowfocus "$win" 2>/dev/null || true
xdotool keydown w; sleep 0.8; xdotool keyup w
key Down
press_until k "sync: recorded 10 keys" 2
press_until ctrl+s "saved .*sync.xml" 3
# The positions recorded on the two rows: one line a track, row and value.
first=$(grep "camera recorded at row" "$log" | head -1 | grep -o '[0-9]*$')
second=$(grep "camera recorded at row" "$log" | tail -1 | grep -o '[0-9]*$')
[ "$second" = $((first + 1)) ] || fail "recorded on rows $first and $second"
positions=$(awk -v a="$first" -v b="$second" '/<track name="camera:position/ { track = $0; next } /<\/track>/ { track = "" }
  track != "" && (index($0, "row=\"" a "\"") || index($0, "row=\"" b "\"")) {
    match($0, /value="[^"]*"/); print track, substr($0, RSTART, RLENGTH) }' "$work/archive/sync.xml")
[ "$(echo "$positions" | grep -c value)" = 6 ] || fail "not every camera position recorded: $positions"
[ "$(echo "$positions" | sort -u | wc -l)" -gt 3 ] || fail "flying forward did not move the camera: $positions"
grep -q 'name="camera:fov"' "$work/archive/sync.xml" || fail "the lens was not recorded"
press_until F2 "free flight off" 1
key Down; key 7; key 6; key 5; key 4
press_until Return "sync: key set" 3
key Escape  # closes the editor

for _ in 1 2 3 4 5; do
  key Escape
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break 2; sleep 0.1; done
done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the player"
wait "$pid" || fail "the player exited with an error"
pid=
grep -q "unsaved sync changes written to .*sync.xml.recovered" "$log" || fail "no word of the recovery file"
grep -q 'value="7654"' "$work/archive/sync.xml.recovered" || fail "the recovery file lacks the unsaved key"

# The next session says the recovery file is there, and its own unsaved
# changes go to a file of their own.
"$dev" --data "$work/archive" --data "$generated" --start 60 --size 320x180 --window > "$log" 2>&1 &
pid=$!
wait_for "playing from 60.00 s" 1 120
grep -q "unsaved sync changes of an earlier session are in .*sync.xml.recovered:" "$log" ||
  fail "no word of the earlier recovery file"
press_until Tab "sync editor open: [0-9]* tracks" 1
press_until space "paused at" 1
key Down; key 8; key 7
press_until Return "sync: key set" 1
key Escape
for _ in 1 2 3 4 5; do
  key Escape
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break 2; sleep 0.1; done
done
wait "$pid" || fail "the player exited with an error"
pid=
grep -q "unsaved sync changes written to .*sync.xml.recovered.2" "$log" || fail "the second recovery did not get its own file"
grep -q 'value="7654"' "$work/archive/sync.xml.recovered" || fail "the first recovery file was written over"
grep -q 'value="87"' "$work/archive/sync.xml.recovered.2" || fail "the second recovery file lacks its key"
echo "ok"
