#!/usr/bin/env bash
# What the viewer sees, guarded: the whole show rendered small, a frame every
# half second from the first to the last (the fades out of and into black,
# every section change and the frame before it), and, in a second run, the
# frames where the script changes (the last frame before every window of the
# script opens and closes and the first after it, and the middle of each
# window shorter than half a second: a fill on the last beat, a flash); each
# compared with its committed reference. Two runs, because the show's
# pictures depend on the frames drawn before them (motion blur, the effects'
# clock): the half-second run stays the run it always was. The tolerance
# holds this machine's rendering from run to run (it gives the same bytes)
# and fails a missing fade, a missing layer, overlay or fill, or a beat moved
# by one frame. A change meant to alter the show remakes the references with
# scripts/picture-reference.sh, and says why.
# Options after the references go to the capture (--shading glsl: the same
# references on the other shading path).
# Usage: picture_guard.sh PARVO-CAPTURE IMAGEDIFF REFERENCE.png CHANGES-REFERENCE.png [CAPTURE-OPTION...]
set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }
capture=$1 imagediff=$2 reference=$3 changes=$4
shift 4
options=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$capture")"

status=0
# One sheet against its reference; on a failure, the frames and their times.
# Arguments: name, reference, then the capture's options.
guard() {
  local name=$1 expected=$2
  shift 2
  "$capture" --sheet "$work/$name.png" --every 0.5 --size 160x90 "$@" ${options[@]+"${options[@]}"} > "$work/$name.log" 2>&1 ||
    { cat "$work/$name.log"; exit 1; }
  grep -q "wrote [0-9]* frames" "$work/$name.log" || { tail -c 2000 "$work/$name.log"; exit 1; }
  if "$imagediff" "$expected" "$work/$name.png" --cells 160x90 --max-mean 1 --min-ssim 0.98 > "$work/$name.diff"; then
    echo "$name: all $(grep -o 'wrote [0-9]*' "$work/$name.log" | grep -o '[0-9]*') frames match the reference"
    return
  fi
  echo "$name: frames that differ from the reference:"
  if grep -q "beyond" "$work/$name.diff"; then
    grep "beyond" "$work/$name.diff" | while read -r line; do
      frame=$(echo "$line" | grep -o '[0-9][0-9]*' | head -1)
      shows=$(grep "^frame $frame shows " "$work/$name.log" | grep -o '[0-9.]* s$' || true)
      echo "  $line (${shows:-$(awk -v f="$frame" 'BEGIN { print f / 2 " s" }')})"
    done
  else
    cat "$work/$name.diff"
  fi
  # Kept beside the build, to be looked at.
  local kept=$PWD/picture-guard-$name${options[0]+-${options[*]// /-}}.png
  kept=${kept//--/}
  cp "$work/$name.png" "$kept"
  echo "this run's frames: $kept; the reference: $expected"
  status=1
}
guard show "$reference"
guard changes "$changes" --script-times
exit $status
