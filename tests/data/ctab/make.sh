#!/usr/bin/env bash
# Compiles constants.hlsl into the two programs the constant table's tests
# read (constants.vso, constants.pso), with Wine's d3dcompiler_47 in the Wine
# root scripts/test-windows.sh uses, as the Direct3D 9 backend compiles:
# shader model 3, matrices packed by rows. Run with the root's mounts in place
# and DISPLAY set (Wine wants a display even to compile).
# Usage: make.sh BUILD_WINDOWS (the Windows build, with its tools/hlslc/hlslc.exe)
set -euo pipefail
compiler=$(realpath "$1")/tools/hlslc/hlslc.exe
cd "$(dirname "$0")"
here=$PWD
for stage in "vsMain vs_3_0 constants.vso" "psMain ps_3_0 constants.pso"; do
  # shellcheck disable=SC2086
  ../../../scripts/wine-exec.sh "$compiler" "$here/constants.hlsl" $stage
done
