#!/usr/bin/env bash
# The two graphics backends draw the same show: a contact sheet of the whole
# show (a frame every 10 s at 320x180) rendered by the Linux build on OpenGL
# and by the Windows build on Direct3D 9 under Wine, compared frame by frame.
# The frames differ where the rasterizers do (Direct3D 9 puts pixel centres
# half a pixel away from OpenGL's, which noise-like textures such as the sea
# show most), so the tolerance is a structural similarity of 0.7 and a mean
# difference of 12 levels per frame; a missing, black or flipped layer falls
# far below it. Usage: backends.sh LINUX_BUILD WINDOWS_BUILD WINE_EXEC
set -euo pipefail
linux=$1 windows=$2 wine_exec=$3
work="$windows/backend-tests"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

(cd "$linux" && ./parvo-capture --sheet "$work/opengl.png" --every 10 --size 320x180 >/dev/null 2>&1)
(cd "$windows" && "$wine_exec" "$windows/parvo-capture.exe" --sheet "$work/direct3d9.png" --every 10 \
  --size 320x180 >/dev/null 2>&1)
"$linux/tools/imagediff/imagediff" "$work/opengl.png" "$work/direct3d9.png" --cells 320x180 \
  --min-ssim 0.7 --max-mean 12
