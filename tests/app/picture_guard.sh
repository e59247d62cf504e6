#!/usr/bin/env bash
# What the viewer sees, guarded: the whole show rendered small, a frame every
# half second from the first to the last (the fades out of and into black,
# every section change and the frame before it), each compared with the
# committed reference. The tolerance holds this machine's rendering from run
# to run (it gives the same bytes) and fails a missing fade, a missing layer
# or a beat moved by one frame. A change meant to alter the show remakes the
# reference with scripts/picture-reference.sh, and says why.
# Usage: picture_guard.sh PARVO-CAPTURE IMAGEDIFF REFERENCE.png
set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }
capture=$1 imagediff=$2 reference=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$capture")"

# The options the reference was made with (scripts/picture-reference.sh).
"$capture" --sheet "$work/show.png" --every 0.5 --size 160x90 > "$work/log" 2>&1 || { cat "$work/log"; exit 1; }
grep -q "wrote 300 frames" "$work/log" || { tail -c 2000 "$work/log"; exit 1; }
# A frame 0.5 s (one cell) apart from its neighbour is frame i at time i / 2.
if "$imagediff" "$reference" "$work/show.png" --cells 160x90 --max-mean 1 --min-ssim 0.98 > "$work/diff"; then
  echo "all 300 frames match the reference"
  exit 0
fi
echo "frames that differ from the reference (frame i shows i / 2 seconds):"
grep "beyond" "$work/diff" || cat "$work/diff"
# Kept beside the build, to be looked at.
cp "$work/show.png" "$PWD/picture-guard-show.png"
echo "this run's frames: $PWD/picture-guard-show.png; the reference: $reference"
exit 1
