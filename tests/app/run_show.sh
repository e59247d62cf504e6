#!/usr/bin/env bash
# The whole program under X: the launcher comes up, a viewer confirms it with
# Return, and a short script plays to the end of its music; exit code 0.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }
parvo=$1 tv3=$2 password=$3
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

mkdir "$work/data"
source "$(dirname "$0")/engine_files.sh"
engine_files "$work/data"
cat > "$work/data/demo.xml" <<'XML'
<demo title="Short Show" aspect="4:3" defaultResolution="640x480">
  <soundtrack desc="tone.ogg"/>
  <loader desc="loader.xml"/>
  <mainloop>
    <time from="0" to="1"><float name="x"><linear/></float></time>
    <float name="bass"><spectrum index="10"/></float>
  </mainloop>
</demo>
XML
printf '<loader><interval length="1"/><interval length="1"/><interval length="1"/></loader>' > "$work/data/loader.xml"
sox -q -n -r 44100 -c 2 "$work/data/tone.ogg" synth 2 sine 440
"$tv3" pack --password "$password" "$work/baseparvo.tv3" "$work/data"

cd "$work"
start=$(date +%s.%N)
NO_AT_BRIDGE=1 "$parvo" > out.log 2>&1 &
pid=$!
for _ in $(seq 100); do
  win=$(xdotool search --name '^Short Show$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "the launcher never appeared"; cat out.log; exit 1; }
# A key pressed before the dialog is ready is lost; like a person, press again.
for _ in $(seq 10); do
  sleep 0.5
  xdotool search --name '^Short Show$' > /dev/null 2>&1 || break
  kill -0 "$pid" 2>/dev/null || break
  xdotool windowfocus "$win" 2>/dev/null || true
  xdotool key Return
done

status=0
if ! timeout 60 tail --pid="$pid" -f /dev/null; then
  echo "the show did not end"
  cat out.log
  # Where it hangs, for whoever reads this.
  command -v gdb > /dev/null && gdb -p "$pid" -batch -ex 'thread apply all bt 15' 2>/dev/null | grep -E '^(#|Thread)'
  exit 1
fi
wait "$pid" || status=$?
pid=
elapsed=$(echo "$(date +%s.%N) - $start" | bc)
echo "ended with $status after $elapsed s"
[ "$status" -eq 0 ] || { cat out.log; exit 1; }
# It played its two seconds of music (and the loader's fade-out second).
[ "$(echo "$elapsed >= 2.5" | bc)" -eq 1 ]
