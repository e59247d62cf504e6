#!/usr/bin/env bash
# Cross-builds the Windows program and its tests (build-windows/), then runs
# them under Wine 10 in a Debian 13 root, on a virtual X display. Needs the
# Linux build's data archive (build/baseparvo.tv3): scripts/test.sh builds
# that first. Everything it installs or builds is cached on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/setup-windows.sh
bash scripts/windows-deps.sh >/dev/null
root=$(bash scripts/wine-root.sh)
export PARVO_WINE_ROOT=$root

cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DPARVO_WINDOWS_DEPS="${PARVO_WINDOWS_CACHE:-/var/cache/parvo-windows}/deps" \
  -DPARVO_ARCHIVE="$repo/build/baseparvo.tv3"
cmake --build build-windows

# The project, the X sockets and the fonts the tests read are mounted into
# the root at their own paths; Wine sees them through links on its C: drive.
mounts=()
cleanup() {
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root WINEPREFIX=/root/.wine-parvo \
    wineserver -k >/dev/null 2>&1 || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
bind() { # host folder, mount type options
  mkdir -p "$root$1"
  if ! mountpoint -q "$root$1"; then
    mount "${@:2}" "$1" "$root$1"
    mounts+=("$root$1")
  fi
}
# Runs one set-up step with its output in a log, which is shown, with what
# the step was, when it fails.
step() { # description, command...
  local log status=0
  log=$(mktemp)
  "${@:2}" </dev/null >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "test-windows.sh: $1 failed (exit $status):" >&2
    cat "$log" >&2
  fi
  rm -f "$log"
  return $status
}

# On a machine where no X server has run yet the socket folder does not exist.
mkdir -p /tmp/.X11-unix
bind /proc -t proc
bind /dev --bind
bind "$repo" --bind
bind /tmp/.X11-unix --bind
bind /usr/share/fonts/truetype/crosextra --bind

# A display of our own: -displayfd picks a free number.
exec 9< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r display <&9 || { echo "test-windows.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display

# One Wine server for the whole run, started before ctest so Wine's helper
# processes never hold ctest's output pipe. The server changes into the
# prefix, so the prefix folder is made first; the first program then fills it.
wine_env=(/usr/bin/env -i PATH=/usr/bin:/bin HOME=/root WINEPREFIX=/root/.wine-parvo WINEDEBUG=-all)
mkdir -p "$root/root/.wine-parvo"
step "starting the Wine server" chroot "$root" "${wine_env[@]}" wineserver -p
step "setting up the Wine prefix" chroot "$root" "${wine_env[@]}" DISPLAY="$DISPLAY" wine cmd /c ver
[ -d "$root/root/.wine-parvo/drive_c" ] || { echo "test-windows.sh: the Wine prefix has no drive_c" >&2; exit 1; }
top=/$(echo "$repo" | cut -d/ -f2)
for link in "$top" /usr; do
  ln -sfn "$link" "$root/root/.wine-parvo/drive_c/${link#/}"
done

ctest --test-dir build-windows --output-on-failure -j2 "$@"
