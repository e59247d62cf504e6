#!/usr/bin/env bash
# Runs a Windows program of the build under Wine 10, inside the Debian 13
# root scripts/wine-root.sh made, from the current folder. The project's
# folder and the X display's sockets must be mounted into the root
# (scripts/test-windows.sh does that). WINEDLLOVERRIDES passes through, so a
# test can hide a DLL from the program. Usage: wine-exec.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
root=${PARVO_WINE_ROOT:-${PARVO_WINDOWS_CACHE:-/var/cache/parvo-windows}/wine-root}
exec chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="${DISPLAY:-}" \
  WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-}" WINEPREFIX=/root/.wine-parvo \
  sh -c 'cd "$1" && shift && exec wine "$@"' wine-exec "$PWD" "$@"
