#!/usr/bin/env bash
# Both graphics backends of the Windows build draw the Linux build's show: a
# contact sheet of the whole show (a frame every 10 s at 320x180) rendered by
# the Linux build on OpenGL, by the Windows build on Direct3D 9 under Wine
# with D3DX switched off, and by the Windows build on OpenGL (GLSL from the
# archive's translations), compared frame by frame. Direct3D 9's frames
# differ where the rasterizers do (it puts pixel centres half a pixel away
# from OpenGL's, which noise-like textures such as the sea show most), so
# its tolerance is a structural similarity of 0.7 and a mean difference of 12
# levels per frame; a missing, black or flipped layer falls far below it.
# The Windows OpenGL frames come from the same Mesa as the Linux ones: they
# are held to the picture guard's tolerance.
# PARVO_KEEP_SHOTS=DIR keeps the three sheets.
# Usage: backends.sh LINUX_BUILD WINDOWS_BUILD WINE_EXEC
set -euo pipefail
linux=$1 windows=$2 wine_exec=$3
work="$windows/backend-tests"
rm -rf "$work"
mkdir -p "$work"
keep() {
  [ -z "${PARVO_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$PARVO_KEEP_SHOTS/" 2>/dev/null || true
  rm -rf "$work"
}
trap keep EXIT

(cd "$linux" && ./parvo-capture --sheet "$work/opengl.png" --every 10 --size 320x180 --shading glsl >/dev/null 2>&1)
(cd "$windows" && WINEDLLOVERRIDES="d3dx9_43=" "$wine_exec" "$windows/parvo-capture.exe" --sheet "$work/direct3d9.png" \
  --every 10 --size 320x180 >/dev/null 2>&1)
(cd "$windows" && "$wine_exec" "$windows/parvo-capture.exe" --backend opengl --sheet "$work/windows-opengl.png" \
  --every 10 --size 320x180 >/dev/null 2>&1)
status=0
echo "Direct3D 9 against OpenGL:"
"$linux/tools/imagediff/imagediff" "$work/opengl.png" "$work/direct3d9.png" --cells 320x180 \
  --min-ssim 0.7 --max-mean 12 || status=1
echo "the Windows build's OpenGL against the Linux build's:"
"$linux/tools/imagediff/imagediff" "$work/opengl.png" "$work/windows-opengl.png" --cells 320x180 \
  --min-ssim 0.98 --max-mean 1 || status=1
exit $status
