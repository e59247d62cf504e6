#!/usr/bin/env bash
# The browser build's frames a second against the native program's, on this
# machine, one after the other: headless Chromium (SwiftShader's WebGL 2)
# plays the whole show from the page at SIZE with SAMPLES of antialiasing
# (0 or 4), its animation frames not held to the display's rate, and
# parvo-bench plays it at the same size and samples on GLSL.
# Prints a Markdown table by section. Called by scripts/bench.sh; needs
# build-web/ and build/ (or the folders given).
set -uo pipefail
usage="usage: bench-web.sh SIZE SAMPLES [WEB_BUILD [LINUX_BUILD]] (SIZE as WxH, SAMPLES 0 or 4)"
# The page offers only these two; another count would time the two programs
# at different settings.
if [ $# -lt 2 ] || [ $# -gt 4 ] || ! [[ $1 =~ ^[0-9]+x[0-9]+$ ]] || ! [[ $2 =~ ^[04]$ ]]; then
  echo "$usage" >&2
  exit 2
fi
size=$1 samples=$2
web=$(realpath "${3:-build-web}") linux=$(realpath "${4:-build}")
here=$(cd "$(dirname "$0")/../tests/web" && pwd)
. "$here/browser.sh"

# The page reports the show's clock and its frames in the second before,
# once a second (while it loads, at 0 s: those are left out); the show ends
# at 2:30.
serve "$web" play
# Unthrottled: the page's animation frames would otherwise come at the
# display's 60 a second, and a browser that could draw faster would measure
# as the display, not as itself.
open_page play "start=0&autostart=1&size=$size&antialiasing=$samples" --disable-frame-rate-limit --disable-gpu-vsync
for _ in $(seq 400); do
  awk '/^clock/ { for (i = 3; i <= NF; i++) if ($i ~ /^time=/) { split($i, t, "="); if (t[2] > 149) f = 1 } } END { exit !f }' \
    "$events" 2>/dev/null && break
  sleep 1
done
close_page
# section start (seconds) and the page's frames a second, a line a report
grep '^clock' "$events" | tr ' ' '\n' | awk -F= '$1 == "fps" { fps = $2 } $1 == "time" && $2 > 0 { print int($2 / 15) * 15, fps }' \
  > "$work/browser"
[ -s "$work/browser" ] || { echo "bench-web.sh: the page reported no clock:" >&2; tail -5 "$events" >&2; exit 1; }

# The native program's median frames a second by section.
(cd "$linux" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ./parvo-bench --size "$size" --multisample "$samples" --shading glsl) \
  >"$work/native.out" 2>&1
awk -F'|' '/^\| [0-9]/ { split($2, a, "[:–]"); gsub(/ /, "", $6); print (a[1] * 60 + a[2]), $6 } /^### Start-up/ { exit }' \
  "$work/native.out" > "$work/native"
[ -s "$work/native" ] || { echo "bench-web.sh: parvo-bench gave no table:" >&2; tail -5 "$work/native.out" >&2; exit 1; }

echo "| $size, ${samples}x | browser fps | native fps | browser / native |"
echo "|---|---|---|---|"
awk 'FNR == NR { native[$1] = $2; next }
     { n[$1]++; v[$1, n[$1]] = $2 }
     END {
       for (s = 0; s < 150; s += 15) {
         if (!n[s]) continue
         # the median of the section'"'"'s one-second reports
         m = n[s]; for (i = 1; i <= m; i++) x[i] = v[s, i]
         for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (x[j] < x[i]) { t = x[i]; x[i] = x[j]; x[j] = t }
         b = x[int((m + 1) / 2)]; all += b; count++; nat += native[s]
         printf "| %d:%02d–%d:%02d | %.1f | %.1f | %.2f |\n", s / 60, s % 60, (s + 15) / 60, (s + 15) % 60, b, native[s],
                (native[s] > 0 ? b / native[s] : 0)
       }
       if (count) printf "| **mean of sections** | %.1f | %.1f | %.2f |\n", all / count, nat / count, (nat > 0 ? all / nat : 0)
     }' "$work/native" "$work/browser"
