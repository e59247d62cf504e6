#!/usr/bin/env bash
# Makes (once) a minimal Debian 12 root with only what a desktop has for the
# show to run (SDL 2, GTK 3, Mesa, libvorbis, libpng, libjpeg, FreeType,
# TinyXML) and Xvfb: no compilers, no Cg, no -dev packages. The Linux
# release is tested in it. Cached on the machine (scripts/debian-root.sh).
# Prints the root's path.
set -euo pipefail
cd "$(dirname "$0")"
bash debian-root.sh "${PARVO_RELEASE_CACHE:-/var/cache/parvo-release}" clean-root bookworm \
  libsdl2-2.0-0 libgtk-3-0 libopengl0 libgl1 libglx-mesa0 libgl1-mesa-dri libvorbisfile3 libpng16-16 \
  libjpeg62-turbo libfreetype6 libtinyxml2.6.2v5 zlib1g fonts-dejavu-core xvfb xauth
