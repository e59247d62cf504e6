#!/usr/bin/env bash
# Lists the DLLs the program imports and fails on any that a stock Windows 10
# does not bring: a library linked as a DLL by mistake (zlib1.dll,
# libstdc++-6.dll, libwinpthread-1.dll), or D3DX 9 or the Cg runtime linked
# the ordinary way, would make it fail to start on a viewer's machine. Those
# two are loaded on first use, and only then.
set -euo pipefail
exe=$1
system="advapi32 comdlg32 dinput8 gdi32 kernel32 msvcrt ole32 oleaut32 opengl32 powrprof shell32 user32 winmm
        d3d9 dsound"
status=0
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}')
[ -n "$imports" ] || { echo "no imports found in $exe"; exit 1; }
for dll in $imports; do
  if ! grep -qw "${dll%.dll}" <<< "$system"; then
    echo "imports $dll, which is not a system library"
    status=1
  fi
done
echo "$imports" | tr '\n' ' '; echo
exit $status
