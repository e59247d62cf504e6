#!/usr/bin/env bash
# Sets the machine up, builds the show and its data archive, and plays it:
# the launcher first, then the show in its window until the music ends or
# Escape is pressed. Without a display it renders the show to a video and a
# contact sheet instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build

cd build
if [ -n "${DISPLAY:-}" ]; then
  exec ./parvo
fi
echo "No display here: rendering the show to a video instead."
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ./parvo-capture --size 1280x720 --fps 30 --output parvo.mp4
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ./parvo-capture --sheet parvo-sheet.png --every 5
echo "The show is in $(pwd)/parvo.mp4, a frame every five seconds in $(pwd)/parvo-sheet.png"
