#!/usr/bin/env bash
# The show in the browser, tested in headless Chromium (SwiftShader's WebGL 2)
# against pages served from the loopback interface (tests/web/server.py):
#
#   frames    the picture guard's times (every half second) at 160x90 drawn by
#             the page (?at=) against the native capture of the same times
#             (parvo-capture --at, GLSL from the archive's translations);
#   clock     played from 10 s (?start=10&autostart=1), the show's clock
#             advances with the music;
#   missing   without baseparvo.tv3 the page says so;
#   damaged   with a damaged baseparvo.tv3 the page shows the program's message;
#   webgl     without WebGL 2 the page says so;
#   lost      the browser taking the graphics context away while the show
#             plays is said on the page, and the show ends (its clock stops).
#
# The frames are compared after averaging each 2 x 2 block: two software
# rasterizers (Mesa's llvmpipe, Chromium's SwiftShader) sample the sea's
# noise-like texture differently at 160x90, but averaged the worst frame
# (the bunkers at sea, 143 s) is a mean of 5 levels and SSIM 0.86, where a
# frame half a second late averages a mean of 16 and SSIM 0.61. So each frame
# is held to a mean of at most 6 and an SSIM of at least 0.85.
# PARVO_KEEP_SHOTS=DIR keeps screenshots of the pages.
# Usage: page.sh WEB_BUILD LINUX_BUILD
set -uo pipefail
web=$(realpath "$1") linux=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/browser.sh"
failures=0
pass() { echo "ok   web.$1"; }
fail() { echo "FAIL web.$1"; failures=$((failures + 1)); }

# ---------------------------------------------------------------- frames

times=$(python3 -c "print(','.join('%g' % (i * 0.5) for i in range(300)))")
serve "$web" frames
open_page frames "at=$times&size=160x90&antialiasing=0"
if wait_for "^frame .* time=149.5$" 240; then
  shot frames
  close_page
  (cd "$linux" && ./parvo-capture --format png --at "$times" --size 160x90 --shading glsl --glsl-pack-only \
    --output "$work/native" >"$work/native.log" 2>&1) || { tail -5 "$work/native.log"; }
  worst=
  bad=0
  mkdir -p "$work/a" "$work/b"
  for i in $(seq 0 299); do
    f=$(printf "frame_%06d.png" "$i")
    convert "$work/native/$f" -scale 50% "$work/a/$f" && convert "$work/frames.frames/$f" -scale 50% "$work/b/$f" || {
      echo "  frame $i is missing"; bad=$((bad + 1)); continue; }
    line=$("$linux/tools/imagediff/imagediff" "$work/a/$f" "$work/b/$f" --max-mean 6 --min-ssim 0.85) ||
      { echo "  frame $i ($(awk -v i="$i" 'BEGIN { print i / 2 }') s): $line"; bad=$((bad + 1)); }
  done
  if [ $bad -eq 0 ]; then
    pass TheBrowserDrawsTheShowsFramesAsTheNativeCaptureDoes
  else
    echo "  $bad of 300 frames differ"
    fail TheBrowserDrawsTheShowsFramesAsTheNativeCaptureDoes
  fi
  grep -E "^(first-frame|error|print)" "$events" | sed 's/^/  /'
else
  close_page
  echo "  the page drew $(grep -c '^frame' "$events") of 300 frames in 240 s:"
  grep -vE "^(frame|clock)" "$events" | sed 's/^/  /'
  fail TheBrowserDrawsTheShowsFramesAsTheNativeCaptureDoes
fi

# ---------------------------------------------------------------- clock

serve "$web" clock
open_page clock "start=10&autostart=1&size=320x180"
# The music's position moves on: three seconds after it began, past 12 s.
if wait_for "^show-started" 120 && sleep 4 &&
   awk '/^clock/ { for (i = 3; i <= NF; i++) if ($i ~ /^time=/) { split($i, t, "="); if (t[2] > 12) found = 1 } } END { exit !found }' "$events"; then
  shot clock
  pass TheShowsClockMovesWithTheMusicOnceStarted
  grep "^clock" "$events" | tail -2 | sed 's/^/  /'
else
  grep -vE "^frame" "$events" | tail -8 | sed 's/^/  /'
  fail TheShowsClockMovesWithTheMusicOnceStarted
fi
close_page

# ---------------------------------------------------------------- missing and damaged archive

# The page's folder without its archive, or with a damaged one.
for case in missing damaged; do
  folder=$work/$case.site
  mkdir -p "$folder"
  for f in "$web"/index.html "$web"/page.js "$web"/parvo.js "$web"/parvo.wasm "$web"/parvo.nfo; do
    ln -s "$f" "$folder/"
  done
  if [ $case = damaged ]; then
    head -c 4096 "$web/baseparvo.tv3" > "$folder/baseparvo.tv3"
    printf 'not a rar archive at all' | dd of="$folder/baseparvo.tv3" bs=1 seek=0 conv=notrunc status=none
  fi
  serve "$folder" $case
  open_page $case "autostart=1&size=320x180"
  if [ $case = missing ]; then
    expected="^error .*The show's data could not be loaded: baseparvo.tv3: HTTP 404"
    test=AMissingArchiveIsSaidOnThePage
  else
    expected="^error .*demo.xml.*baseparvo.tv3 is not a RAR archive, or is damaged"
    test=ADamagedArchiveIsSaidOnThePage
  fi
  if wait_for "$expected" 60; then
    sleep 0.5
    shot $case
    pass $test
    grep "^error" "$events" | head -1 | cut -c1-200 | sed 's/^/  /'
  else
    grep -vE "^(frame|clock)" "$events" | tail -5 | sed 's/^/  /'
    fail $test
  fi
  close_page
done

# ---------------------------------------------------------------- no WebGL 2

serve "$web" webgl
open_page webgl "autostart=1" --disable-webgl2
if wait_for "^error .*has no WebGL 2" 60; then
  sleep 0.5
  shot webgl
  pass ABrowserWithoutWebGL2IsToldSo
else
  grep -v "^clock" "$events" | tail -5 | sed 's/^/  /'
  fail ABrowserWithoutWebGL2IsToldSo
fi
close_page

# ---------------------------------------------------------------- a lost context

# WEBGL_lose_context does to the page what a driver reset does: the canvas's
# context (the one the program draws with: asked for again, the canvas hands
# back the same) is lost while the show plays.
serve "$web" lost
open_page lost "start=10&autostart=1&size=320x180"
if wait_for "^show-started" 120 &&
   evaluate "document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context').loseContext()" \
     >/dev/null && wait_for "^error .*The picture was lost" 30; then
  # Nothing may take the message's place, and the show ends: its clock
  # reads -1 once the program has returned.
  sleep 2
  if [ "$(grep -c '^error' "$events")" = 1 ] &&
     [ "$(evaluate "Module._parvo_time()")" = -1 ]; then
    shot lost
    pass ALostContextIsSaidOnThePage
    grep "^error" "$events" | cut -c1-160 | sed 's/^/  /'
  else
    grep "^error" "$events" | cut -c1-200 | sed 's/^/  /'
    fail ALostContextIsSaidOnThePage
  fi
else
  grep -vE "^(frame|clock)" "$events" | tail -5 | sed 's/^/  /'
  fail ALostContextIsSaidOnThePage
fi
close_page

echo "$failures web tests failed"
[ $failures -eq 0 ]
