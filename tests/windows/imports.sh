#!/usr/bin/env bash
# Lists the DLLs the program imports and fails on any that a stock Windows 10
# does not bring: a library linked as a DLL by mistake (zlib1.dll,
# libstdc++-6.dll, libwinpthread-1.dll) would make it fail to start on a
# viewer's machine. Windows' own shader compiler (d3dcompiler_47.dll) is
# loaded when the Direct3D 9 device is made. And the program, stripped as it
# ships, names neither D3DX nor the Cg runtime: it needs neither.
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
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
x86_64-w64-mingw32-strip -o "$stripped" "$exe"
named=$(strings "$stripped" | grep -ioE 'd3dx9[_0-9a-z.]*|cg(gl)?\.dll|nvidia cg' | sort -u || true)
if [ -n "$named" ]; then
  echo "names what it must not need: $named"
  status=1
fi
exit $status
