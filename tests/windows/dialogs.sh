#!/usr/bin/env bash
# The Windows program under Wine, driven by keystrokes: the launcher dialog
# opens with the show's title, Escape cancels with exit code 0, each way to a
# fatal error shows a message box with its caption and ends with exit code 1
# (the missing Cg runtime and D3DX 9 among them), and "Direct3D 9" plays the
# show to its end. Usage: dialogs.sh BUILD_FOLDER WINE_EXEC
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

check no-archive "$work/empty" "" "Error Parsing Script" 1 \
  "The following asset could not be loaded: demo.xml"
check cancel "$build" "Escape" "" 0 ""
check opengl-without-cg "$build" "Return" "Unhandled Exception" 1 \
  "needs the NVIDIA Cg runtime, and cg.dll could not be loaded"
# D3DX 9 is not part of a stock Windows: without it the program still starts
# and shows the launcher, and "Direct3D 9" ends with a message naming it.
WINEDLLOVERRIDES="d3dx9_43=" check direct3d-without-d3dx "$build" "Up Return" "Unhandled Exception" 1 \
  "d3dx9_43.dll could not be loaded. Install the DirectX End-User Runtime"
# The backend list has the focus: Up chooses "Direct3D 9", which loads and
# plays the whole show (two and a half minutes) and ends with exit code 0.
# Windowed, without antialiasing: Tab to those controls.
check direct3d "$build" "Up Tab Tab Tab Home Tab space Return" "" 0 "" 240

echo "$failures failed"
[ "$failures" -eq 0 ]
