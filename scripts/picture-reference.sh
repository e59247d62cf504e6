#!/usr/bin/env bash
# Remakes the picture guard's references (tests/app/reference/show-160x90.png,
# a frame every half second, and show-changes-160x90.png, the frames where the
# script changes) from the current build: only when the show is meant to
# change, and the change says why the references moved. Needs a display (runs
# under xvfb-run when there is none). Usage: picture-reference.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target parvo-capture baseparvo.tv3 >/dev/null
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
reference=$PWD/tests/app/reference
(cd build && "${display[@]}" ./parvo-capture --sheet "$reference/show-160x90.png" \
  --every 0.5 --size 160x90 >/dev/null 2>&1)
(cd build && "${display[@]}" ./parvo-capture --sheet "$reference/show-changes-160x90.png" \
  --every 0.5 --script-times --size 160x90 >/dev/null 2>&1)
echo "wrote tests/app/reference/show-160x90.png and show-changes-160x90.png"
