#!/usr/bin/env bash
# Sets the machine up, builds the show and its data archive, and runs what
# exists so far of the show from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build

cd build
echo "The show's frame loop is not built yet; the data archive holds:"
./tools/tv3/tv3 list baseparvo.tv3
