#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test. Tests that need
# an X display run under xvfb-run; the archive and core-type tests run a
# second time under AddressSanitizer; then the Windows build is made and
# tested under Wine (scripts/test-windows.sh), the browser's build is made and
# tested in headless Chromium (scripts/test-web.sh), and last the release is
# made small and tested (scripts/test-release.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build -G Ninja
cmake --build build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARVO_SANITIZE=ON
cmake --build build-asan --target sanitized_tests

status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# pipefail: a pipeline fails when ctest does. -noreset: an X server resets
# when its last client leaves, and drops whoever connects meanwhile; SDL then
# took its offscreen driver, on which NVIDIA's Cg finds no GLX context.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build --output-on-failure -j2 2>&1 | tee "$log" || status=1
ctest --test-dir build-asan -L sanitize --output-on-failure -j2 2>&1 | tee -a "$log" || status=1
# The Windows build, cross-compiled and tested under Wine.
bash scripts/test-windows.sh 2>&1 | tee -a "$log" || status=1
# The browser's build, tested in headless Chromium.
bash scripts/test-web.sh 2>&1 | tee -a "$log" || status=1
# The release a viewer downloads, made small.
bash scripts/test-release.sh 2>&1 | tee -a "$log" || status=1
# A test that skipped tested nothing: that fails the run.
if grep -q '\*\*\*Skipped\|Not Run' "$log"; then
  echo "Some tests were skipped or not run:"
  grep '\*\*\*Skipped\|Not Run' "$log"
  status=1
fi
exit $status
