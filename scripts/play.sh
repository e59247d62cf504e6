#!/usr/bin/env bash
# Sets the machine up, builds the show and its data archive, and plays it:
# the launcher first, then the show in its window until the music ends or
# Escape is pressed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build

cd build
exec ./parvo
