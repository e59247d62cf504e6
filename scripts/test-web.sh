#!/usr/bin/env bash
# Builds the show for the browser (scripts/web.sh) and tests the page in
# headless Chromium (tests/web/page.sh): its frames against the native
# capture's, its clock, and its messages for a missing or damaged archive and
# a browser without WebGL 2. Needs the main build (build/); the native
# capture draws on a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh
cmake --build build --target parvo-capture imagediff
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash tests/web/page.sh build-web build
