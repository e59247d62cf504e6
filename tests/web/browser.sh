# Headless Chromium (SwiftShader's WebGL 2) on pages served from the loopback
# interface (server.py), for the browser build's tests and benchmark. Sourced;
# sets $work (removed on exit with the servers and browsers it started) and
# uses $here, the folder of this file.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Serves a folder; sets $port and $events.
serve() { # folder, name
  events=$work/$2.events
  "$here/server.py" "$1" "$events" "$work/$2.frames" "$work/$2.port" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/$2.port" ] && break; sleep 0.1; done
  port=$(cat "$work/$2.port")
}

# Opens a page in a headless Chromium of its own; sets $browser and $devtools.
open_page() { # name, query, extra Chromium flags...
  local name=$1 query=$2
  shift 2
  rm -f "$work/$name.profile/DevToolsActivePort"
  chromium --headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
    --disable-background-networking --disable-component-update --disable-sync --no-first-run \
    --autoplay-policy=no-user-gesture-required --remote-debugging-port=0 --window-size=1100,1000 \
    --user-data-dir="$work/$name.profile" "$@" "http://127.0.0.1:$port/index.html?$query&report=/report" \
    >"$work/$name.chromium.log" 2>&1 &
  browser=$!
  pids+=($browser)
  devtools=
  for _ in $(seq 100); do
    [ -s "$work/$name.profile/DevToolsActivePort" ] && { devtools=$(head -1 "$work/$name.profile/DevToolsActivePort"); break; }
    sleep 0.1
  done
}

# Waits until the events file has a line matching the pattern; false after the seconds.
wait_for() { # pattern, seconds
  for _ in $(seq $(($2 * 5))); do
    grep -qE "$1" "$events" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

shot() { # name
  [ -n "${PARVO_KEEP_SHOTS:-}" ] && [ -n "$devtools" ] || return 0
  node --experimental-websocket "$here/devtools.js" "$devtools" screenshot "$PARVO_KEEP_SHOTS/web-$1.png" ||
    echo "  no screenshot of $1"
}

# Evaluates a JavaScript expression in the open page and prints its value.
evaluate() { # expression
  [ -n "$devtools" ] || { echo "  the browser gave no DevTools port" >&2; return 1; }
  node --experimental-websocket "$here/devtools.js" "$devtools" evaluate "$1"
}

close_page() {
  kill "$browser" 2>/dev/null
  wait "$browser" 2>/dev/null
}
