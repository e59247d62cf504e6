#!/usr/bin/env bash
# The production as a viewer sees it: the show's own script builds against
# the real archive and renders to its end; a frame in every section of the
# music is neither black nor one colour, consecutive sections differ, and no
# frame between the opening and closing fades is one colour.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }
capture=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$capture")"

# One frame a section, in its middle, at a small size (a contact sheet of
# exactly those times: start 7.5, every 15 s gives 7.5, 22.5, ... 142.5).
"$capture" --sheet "$work/sections.png" --every 15 --start 7.5 --size 192x108 > "$work/log" 2>&1 \
  || { cat "$work/log"; exit 1; }
grep -q "wrote 10 frames" "$work/log" || { cat "$work/log"; exit 1; }

failures=0
previous=
for i in $(seq 0 9); do
  # Cell i of the six-column sheet (cells are 196 x 128, the frame at +2,+2).
  x=$(( (i % 6) * 196 + 2 )) y=$(( (i / 6) * 128 + 2 ))
  convert "$work/sections.png" -crop "192x108+$x+$y" +repage "$work/cell$i.png"
  spread=$(convert "$work/cell$i.png" -colorspace Gray -format "%[fx:standard_deviation*255]" info:)
  mean=$(convert "$work/cell$i.png" -colorspace Gray -format "%[fx:mean*255]" info:)
  time=$(echo "7.5 + 15 * $i" | bc)
  echo "section at ${time}s: mean $mean, spread $spread"
  if [ "$(echo "$mean < 4 || $spread < 3" | bc)" -eq 1 ]; then
    echo "FAIL: the frame at ${time}s is black or one colour"
    failures=$((failures + 1))
  fi
  if [ -n "$previous" ]; then
    difference=$( (compare -metric RMSE "$previous" "$work/cell$i.png" null: 2>&1 || true) | sed 's/ .*//')
    if [ "$(echo "$difference < 500" | bc)" -eq 1 ]; then
      echo "FAIL: the frames at $(echo "$time - 15" | bc)s and ${time}s look the same ($difference)"
      failures=$((failures + 1))
    fi
  fi
  previous="$work/cell$i.png"
done

# Every two seconds from the end of the fade out of black to the fade into
# black at the end, the picture is never one colour: no transition is a
# plain flash, no section goes blank.
"$capture" --sheet "$work/every2.png" --every 2 --start 2 --end 149 --size 192x108 > "$work/log3" 2>&1 \
  || { cat "$work/log3"; exit 1; }
grep -q "wrote 74 frames" "$work/log3" || { cat "$work/log3"; exit 1; }
plain=0
for i in $(seq 0 73); do
  x=$(( (i % 6) * 196 + 2 )) y=$(( (i / 6) * 128 + 2 ))
  spread=$(convert "$work/every2.png" -crop "192x108+$x+$y" +repage -colorspace Gray \
    -format "%[fx:standard_deviation*255]" info:)
  if [ "$(echo "$spread < 3" | bc)" -eq 1 ]; then
    echo "FAIL: the frame at $((2 + 2 * i))s is one colour (spread $spread)"
    plain=$((plain + 1))
  fi
done
echo "$plain of 74 frames every 2 s are one colour"
failures=$((failures + plain))

# The whole show to its end, at a low frame rate: it finishes and says so.
"$capture" --format png --fps 2 --size 96x54 --output "$work/frames" > "$work/log2" 2>&1 \
  || { cat "$work/log2"; exit 1; }
frames=$(ls "$work/frames" | wc -l)
echo "rendered $frames frames to the end"
[ "$frames" -eq 300 ] || { echo "FAIL: expected 300 frames"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
