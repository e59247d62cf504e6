#!/usr/bin/env bash
# Makes (once) a minimal Debian root of the given release (bullseye, bookworm
# or trixie) with only what a desktop has for the show: GTK 3 and what it
# brings, Mesa's OpenGL, fonts, and Xvfb to draw on; no compilers, no -dev
# packages, no SDL, no TinyXML, no Cg. The Linux package is tested in one of
# each. Cached on the machine (scripts/debian-root.sh). Prints its path.
# Usage: desktop-root.sh SUITE
set -euo pipefail
cd "$(dirname "$0")"
suite=${1:?usage: desktop-root.sh SUITE}
bash debian-root.sh "${PARVO_RELEASE_CACHE:-/var/cache/parvo-release}" "desktop-$suite" "$suite" \
  libgtk-3-0 libgl1 libglx-mesa0 libgl1-mesa-dri fonts-dejavu-core xvfb xauth
