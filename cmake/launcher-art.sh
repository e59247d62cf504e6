#!/usr/bin/env bash
# Draws the Windows launcher's art with ImageMagick: the program's icon (a
# glowing ring on deep blue, as the Linux build draws it in code) and the
# dialog's banner (the same picture the GTK dialog paints).
# Usage: launcher-art.sh OUTPUT_FOLDER TITLE FONT_FILE
set -euo pipefail
out=$1 title=$2 font=$3
mkdir -p "$out"

convert -size 32x32 xc:none \
  -fill 'rgb(30,40,110)' -draw 'circle 15.5,15.5 15.5,0.5' \
  -fill none -stroke 'rgb(255,190,170)' -strokewidth 3 -draw 'circle 15.5,15.5 15.5,5.5' \
  "$out/parvo.ico"

# The banner fills 303 x 119 dialog units: 455 x 193 pixels at the dialog font.
w=455 h=193
args=()
while read -r stroke circle; do
  args+=(-stroke "$stroke" -draw "$circle")
done < <(awk -v w=$w -v h=$h 'BEGIN {
  for (i = 0; i < 9; ++i) {
    cx = w * (0.1 + 0.1 * i); cy = h * (0.55 + 0.25 * sin(i * 1.7)); r = 12 + 9 * (i % 4)
    printf "rgba(255,%d,51,0.35) circle %.1f,%.1f %.1f,%.1f\n", (0.55 + 0.05 * i) * 255, cx, cy, cx + r, cy
  }}')
convert -size ${w}x${h} 'gradient:rgb(5,8,26)-rgb(26,13,51)' \
  -fill none -strokewidth 2 "${args[@]}" \
  -stroke none -fill 'rgb(242,230,204)' -font "$font" -pointsize $((h * 28 / 100)) \
  -gravity north -annotate "+0+$((h * 55 / 100 - h * 28 / 100))" "$title" \
  -type TrueColor "BMP3:$out/launcher-banner.bmp"
