#!/usr/bin/env bash
# The capture renders the same frames for the same times, run after run,
# writes as many frames as the window of time holds, and makes a video with
# the music in it.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }
capture=$1 tv3=$2 password=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/data"
source "$(dirname "$0")/engine_files.sh"
engine_files "$work/data"
cat > "$work/data/demo.xml" <<'XML'
<demo title="Captured" aspect="16:9">
  <soundtrack desc="tone.ogg"/>
  <mainloop>
    <time from="0" to="2"><float name="x"><linear/></float></time>
    <float name="bass"><spectrum index="10" scale="5"/></float>
  </mainloop>
</demo>
XML
sox -q -n -r 44100 -c 2 "$work/data/tone.ogg" synth 3 sine 440
"$tv3" pack --password "$password" "$work/baseparvo.tv3" "$work/data"
cd "$work"

"$capture" --size 160x90 --fps 10 --start 0.5 --end 1.5 --format png --output first 2>/dev/null
"$capture" --size 160x90 --fps 10 --start 0.5 --end 1.5 --format png --output second 2>/dev/null
[ "$(ls first | wc -l)" -eq 10 ] || { echo "expected 10 frames, got $(ls first | wc -l)"; exit 1; }
for f in first/*.png; do cmp "$f" "second/$(basename "$f")"; done
identify -format '%w %h\n' first/frame_000000.png | grep -qx '160 90'
# The script draws nothing of its own: every frame is the cleared, black screen.
[ "$(convert first/frame_000005.png -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = "0" ]

"$capture" --size 160x90 --fps 25 --end 2 --output show.mp4 2>/dev/null
streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 show.mp4 | sort | tr '\n' ' ')
[ "$streams" = "audio video " ] || { echo "streams: $streams"; exit 1; }
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 show.mp4)
[ "$(echo "$duration > 1.9 && $duration < 2.2" | bc)" -eq 1 ] || { echo "duration $duration"; exit 1; }

# Bad options are refused with a clear word and code 2.
if "$capture" --fps fast 2> err.txt; then exit 1; fi
grep -q "not a number for --fps: fast" err.txt
# An encoder that gives up ends the capture with a word, not a signal.
status=0
"$capture" --size 160x90 --end 2 --output no-such-folder/show.mp4 2> err.txt || status=$?
[ "$status" -eq 1 ] || { echo "a failing encoder: exit $status, expected 1"; cat err.txt; exit 1; }
grep -q "ffmpeg" err.txt
# The preset goes to ffmpeg as an argument: only x264's own names pass.
if "$capture" --preset "-vf" 2> err.txt; then exit 1; fi
grep -q "the preset is one of x264's" err.txt
echo "capture ok"

# Sizes are read whole and within range: "%d" once wrapped 4294967312 round to 16.
for size in 4294967312x16 16x4294967312 160 160x90x 0x90 -160x90 160x9e1; do
  status=0
  "$capture" --size "$size" --format png --output bad 2>/dev/null || status=$?
  [ "$status" -eq 2 ] || { echo "--size $size: exit $status, expected 2"; exit 1; }
done
[ ! -e bad ] || { echo "a refused size left frames behind"; exit 1; }
