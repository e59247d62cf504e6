#!/usr/bin/env bash
# The authors' player over a copy of the content: an edit rebuilds the show at
# the same moment, keeping the pause; a broken script shows its error while
# the last good show plays on; mending it rebuilds again; Escape quits.
# Arguments: parvo-dev, the authored content folder, the generated folder.
set -euo pipefail
dev=$1 authored=$2 generated=$3
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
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
time_of() { grep -- "$1" "$log" | tail -1 | grep -o '[0-9]*\.[0-9]* s' | tr -d ' s'; }
key() {
  local win
  win=$(xdotool search --name '^Parvo' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && xdotool windowfocus "$win" 2>/dev/null || true
  xdotool key "$1"
}

"$dev" --data "$work/archive" --data "$generated" --start 60 --size 320x180 > "$log" 2>&1 &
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
key space
wait_for "paused at" 1 10
paused=$(time_of "paused at")
echo "<!-- another edit -->" >> "$script"
wait_for "playing from" 3 30
grep "playing from" "$log" | tail -1 | grep -q "playing from $paused s (paused)" ||
  fail "paused at $paused s, but: $(grep 'playing from' "$log" | tail -1)"
key space
wait_for "resumed at" 1 10

# A broken script: its error, and the last good show goes on.
cp "$script" "$work/good.xml"
sed -i 's|<mainloop>|<mainloop><time from="1" to="oops">|' "$script"
wait_for "the last good show plays on" 1 30
grep -q "Error Parsing Script\|DemoScript Parser\|Not a number\|oops" "$log" || fail "no script error reported"
wait_for "playing from" 4 30
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the player ended on a broken script"

# Mended, it rebuilds from the disk again.
cp "$work/good.xml" "$script"
wait_for "playing from" 5 30

key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the player"
wait "$pid" || fail "the player exited with an error"
pid=
echo "ok"
