#!/usr/bin/env bash
# The Windows program under Wine, driven by keystrokes: the launcher dialog
# opens with the show's title, Escape cancels with exit code 0, each way to a
# fatal error shows a message box with its caption and ends with exit code 1
# (a missing shader compiler among them), "Direct3D 9" plays the show to its
# end with D3DX switched off, and "OpenGL 2" plays it on GLSL: nothing beyond
# Windows is needed. Usage: dialogs.sh BUILD_FOLDER WINE_EXEC
set -uo pipefail
build=$1 wine_exec=$2
work="$build/dialog-tests"
rm -rf "$work"
mkdir -p "$work/empty"
trap 'rm -rf "$work"' EXIT

# Waits for a window with this exact title; prints its id.
wait_window() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  return 1
}

failures=0
# case | folder | keys for the launcher ("" when none opens) | message box caption ("" for none) |
# exit code | stderr text | seconds to wait for the end (20 unless given)
check() {
  local name=$1 folder=$2 keys=$3 caption=$4 expected=$5 text=$6 seconds=${7:-20}
  (cd "$folder" && exec "$wine_exec" "$build/parvo.exe") >"$work/out" 2>"$work/err" &
  local pid=$! ok=1
  if [ -n "$keys" ]; then
    if wait_window Parvo >/dev/null; then
      sleep 0.5
      xdotool key --delay 150 $keys
    else
      echo "  no launcher dialog appeared"; ok=0
    fi
  fi
  if [ -n "$caption" ]; then
    if wait_window "$caption" >/dev/null; then
      sleep 0.3
      xdotool key Return
    else
      echo "  no message box \"$caption\" appeared"; ok=0
    fi
  fi
  local status=0
  for _ in $(seq 1 $((seconds * 5))); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  if kill -0 $pid 2>/dev/null; then kill $pid; echo "  still running after $seconds s"; ok=0; fi
  wait $pid; status=$?
  if [ "$status" -ne "$expected" ]; then echo "  exit code $status, expected $expected"; ok=0; fi
  if [ "$expected" -eq 0 ] && [ -s "$work/err" ]; then echo "  reported:"; sed 's/^/    /' "$work/err"; ok=0; fi
  if [ -n "$text" ] && ! grep -qF "$text" "$work/err"; then
    echo "  standard error lacks: $text"; sed 's/^/    /' "$work/err"; ok=0
  fi
  if [ $ok -eq 1 ]; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}

# The launcher's keys start a show, which is looked at: its window covers the
# screen and draws the show's colours within 40 s. Under Wine the show does
# not hear Escape (DirectInput misses the test's synthetic keys), so the
# program is ended once it has been seen.
# case | keys for the launcher
shows() {
  local name=$1 keys=$2 ok=0 colours=0
  (cd "$build" && exec "$wine_exec" "$build/parvo.exe") >"$work/out" 2>"$work/err" &
  local pid=$!
  if wait_window Parvo >/dev/null; then
    sleep 0.5
    xdotool key --delay 150 $keys
    for _ in $(seq 1 200); do
      kill -0 $pid 2>/dev/null || break
      if xdotool search --onlyvisible --name '^Parvo$' getwindowgeometry %@ 2>/dev/null | grep -q 'Geometry: 1280x1024' &&
         import -window root "$work/shot.png" 2>/dev/null; then
        colours=$(identify -format '%k' "$work/shot.png")
        if [ "$colours" -gt 100 ]; then ok=1; break; fi
      fi
      sleep 0.2
    done
  fi
  kill -0 $pid 2>/dev/null || { echo "  the program ended:"; sed 's/^/    /' "$work/err"; ok=0; }
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  if [ $ok -eq 1 ]; then echo "ok   $name"; else echo "  no show on the screen ($colours colours)"; echo "FAIL $name"; failures=$((failures + 1)); fi
}

check no-archive "$work/empty" "" "Error Parsing Script" 1 \
  "The following asset could not be loaded: demo.xml"
check cancel "$build" "Escape" "" 0 ""
# Windows 7 without its update has no d3dcompiler_47.dll: the program still
# starts and shows the launcher, and "Direct3D 9" ends with a message naming it.
WINEDLLOVERRIDES="d3dcompiler_47=" check direct3d-without-compiler "$build" "Up Return" "Unhandled Exception" 1 \
  "compiles its shaders with d3dcompiler_47.dll, which could not be loaded"
# The backend list has the focus: Up chooses "Direct3D 9", which loads and
# plays the whole show (two and a half minutes) and ends with exit code 0,
# D3DX 9 switched off. Windowed, without antialiasing: Tab to those controls.
WINEDLLOVERRIDES="d3dx9_43=" check direct3d "$build" "Up Tab Tab Tab Home Tab space Return" "" 0 "" 240

# "OpenGL 2", the backend first chosen, plays the show in GLSL from the
# archive's translations (last: the program is ended, not left to end).
shows opengl "Return"

echo "$failures failed"
[ "$failures" -eq 0 ]
