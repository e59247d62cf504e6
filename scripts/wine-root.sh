#!/usr/bin/env bash
# Makes (once) a Debian 13 root with Wine 10 in which the Windows build is
# tested: Debian 12's Wine 8 miscompiles HLSL. The root is cached on the
# machine (scripts/debian-root.sh). Prints the root's path.
set -euo pipefail
cd "$(dirname "$0")"
# DirectSound and waveOut open a null device instead of failing without a sound card.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' |
  bash debian-root.sh --write /etc/asound.conf "${PARVO_WINDOWS_CACHE:-/var/cache/parvo-windows}" wine-root trixie \
    wine wine64 xvfb xauth xfonts-base
