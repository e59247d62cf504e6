#!/usr/bin/env bash
# Builds the show and measures it on this machine: frame times per section
# (on GLSL, then Cg and GLSL side by side), the browser build against the
# native one, capture throughput, start-up, archive reads against unrar,
# sound CPU and memory. Prints one Markdown report and writes it to
# build/bench.md. Not a test: it judges nothing, and takes about fifty minutes
# on two cores, a quarter of an hour on fifteen.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >/dev/null
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target parvo-bench parvo-capture tv3 soundinfo >/dev/null
bash scripts/web.sh >/dev/null 2>&1

cd build
report=bench.md
display=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Wall seconds of a command, from GNU time.
seconds() { /usr/bin/time -f "%e" "$@" 2>&1 >/dev/null | tail -1; }

{
  echo "# Parvo benchmark"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')."
  echo
  # Every frame of the show at 30 frames a second; with antialiasing every
  # other one, as the effects see 15 frames a second, to keep the run short.
  # The viewer's launcher plays on GLSL: these are its numbers.
  "${display[@]}" ./parvo-bench --size 1280x720 --shading glsl
  "${display[@]}" ./parvo-bench --size 1280x720 --step 0.0666667 --multisample 4 --shading glsl

  echo "### Cg and GLSL side by side"
  echo
  echo "The same frames as above on the two shading paths of the OpenGL device, run Cg, GLSL, GLSL, Cg one"
  echo "after the other: median milliseconds a frame by section, each path's two runs averaged, and GLSL's"
  echo "time as a share of Cg's."
  echo
  # section and median columns of a run's first table
  medians() { "${display[@]}" ./parvo-bench "$@" | awk -F'|' '/^\| ([0-9]|whole)/ { gsub(/^ +| +$/, "", $2); gsub(/ /, "", $4); print $2 "|" $4 } /^### Start-up/ { exit }'; }
  # This machine's speed drifts by more than the two paths differ over the
  # minutes a run takes; in that order a steady drift weighs on both alike.
  for multisample in 0 4; do
    step=0.0333333
    [ "$multisample" = 0 ] || step=0.0666667
    args=(--size 1280x720 --step "$step" --multisample "$multisample")
    cg1=$(medians "${args[@]}" --shading cg)
    glsl1=$(medians "${args[@]}" --shading glsl)
    glsl2=$(medians "${args[@]}" --shading glsl)
    cg2=$(medians "${args[@]}" --shading cg)
    echo "| 1280x720, ${multisample}x | Cg ms | GLSL ms | GLSL / Cg |"
    echo "|---|---|---|---|"
    paste -d'|' <(echo "$cg1") <(echo "$cg2" | cut -d'|' -f2) \
                <(echo "$glsl1" | cut -d'|' -f2) <(echo "$glsl2" | cut -d'|' -f2) |
      awk -F'|' '{ cg = ($2 + $3) / 2; glsl = ($4 + $5) / 2; printf "| %s | %.1f | %.1f | %.2f |\n", $1, cg, glsl, glsl / cg }'
    echo
  done

  echo "### In the browser"
  echo
  echo "The whole show played by the page in headless Chromium (SwiftShader's WebGL 2, ESSL 3.00 from the"
  echo "archive, its animation frames not held to the display's 60 a second) against parvo-bench at the same"
  echo "size on GLSL (Mesa's llvmpipe), one after the other: the median of the page's one-second frame counts"
  echo "and the native median by section."
  echo
  for size in 640x360 1280x720; do
    bash ../scripts/bench-web.sh "$size" 0 ../build-web .
    echo
  done

  echo "### Sync tracks"
  echo
  ./parvo-bench --sync-tracks | sed 's/^/    /'
  echo

  # Where the time goes: each pass finished on its own, so the frames are
  # slower than above; only the table of parts is kept.
  "${display[@]}" ./parvo-bench --size 1280x720 --step 0.25 --profile |
    awk '/^Profile:/ { on = 1 } on { print } on && /^\|/ { table = 1 } on && table && /^$/ { exit }'

  echo "### Capture throughput"
  echo
  echo "The show captured to MP4 at 30 frames a second, section by section (the script's windows), counted"
  echo "from each run's first frame (start-up apart); real time is 1.0. PNG frames for 1:00 to 1:10."
  echo
  # The capture's own progress line ends with the rate since its first frame.
  rate() {
    "${display[@]}" ./parvo-capture "$@" 2>&1 >/dev/null |
      tr '\r' '\n' | grep -o '([0-9.]* frames a second)' | tail -1 | tr -dc '0-9.'
  }
  out=$(mktemp -d)
  for size in 1280x720 1920x1080; do
    echo "| $size MP4 | frames a second | times real time |"
    echo "|---|---|---|"
    total=0
    for start in 0 15 30 45 60 75 90 105 120 135; do
      end=$((start + 15))
      r=$(rate --size "$size" --start "$start" --end "$end" --format mp4 --output "$out/capture.mp4")
      total=$(awk -v t="$total" -v r="$r" 'BEGIN { print t + 15 * 30 / r }')
      awk -v a="$start" -v b="$end" -v r="$r" \
        'BEGIN { printf "| %d:%02d–%d:%02d | %.1f | %.2f |\n", a / 60, a % 60, b / 60, b % 60, r, r / 30 }'
      rm -f "$out/capture.mp4"
    done
    awk -v t="$total" 'BEGIN { printf "| **whole show** | %.1f | %.2f (%.0f s for 150 s) |\n\n", 4500 / t, 150 / t, t }'
  done
  echo "| PNG frames | frames a second | times real time |"
  echo "|---|---|---|"
  for size in 640x360 1280x720; do
    r=$(rate --size "$size" --start 60 --end 70 --format png --output "$out/frames")
    awk -v s="$size" -v r="$r" 'BEGIN { printf "| %s | %.1f | %.2f |\n", s, r, r / 30 }'
    rm -rf "$out/frames"
  done
  rm -rf "$out"
  echo

  echo "### Archive reads"
  echo
  echo "Encrypted stored entries read to /dev/null: the largest of baseparvo.tv3 and a 10 MB random file packed"
  echo "for this run. Each time is the median of seven rounds; a round reads the entry ten times with each tool,"
  echo "one tool after the other. Peak memory from one more read."
  echo
  echo "| entry | bytes | tv3 cat ms | unrar p ms | ratio | tv3 peak KB | unrar peak KB |"
  echo "|---|---|---|---|---|---|---|"
  password=$(grep -m1 '^PARVO_ARCHIVE_PASSWORD' CMakeCache.txt | cut -d= -f2-)
  scratch=$(mktemp -d)
  head -c 10000000 /dev/urandom > "$scratch/random.bin"
  ./tools/tv3/tv3 pack --password "$password" "$scratch/random.tv3" "$scratch/random.bin" >/dev/null
  # Milliseconds for ten reads.
  ten() {
    local start=$EPOCHREALTIME
    for _ in 1 2 3 4 5 6 7 8 9 10; do "$@" >/dev/null; done
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", (b - a) * 100 }'
  }
  peak() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; }
  {
    ./tools/tv3/tv3 list baseparvo.tv3 | tail -n +2 | sort -k1,1 -g -r | head -3 |
      while read -r size _ _ _ _ name; do echo "baseparvo.tv3 $size $name"; done
    echo "$scratch/random.tv3 10000000 random.bin"
  } | while read -r archive size name; do
    ours=() theirs=()
    for _ in 1 2 3 4 5 6 7; do
      ours+=("$(ten ./tools/tv3/tv3 cat --password "$password" "$archive" "$name")")
      theirs+=("$(ten unrar p -inul -p"$password" "$archive" "${name//\\//}")")
    done
    a=$(printf '%s\n' "${ours[@]}" | median)
    b=$(printf '%s\n' "${theirs[@]}" | median)
    ka=$(peak ./tools/tv3/tv3 cat --password "$password" "$archive" "$name")
    kb=$(peak unrar p -inul -p"$password" "$archive" "${name//\\//}")
    awk -v n="$name" -v s="$size" -v a="$a" -v b="$b" -v ka="$ka" -v kb="$kb" \
      'BEGIN { printf "| %s | %d | %.1f | %.1f | %.2f | %d | %d |\n", n, s, a, b, (b > 0 ? a / b : 0), ka, kb }'
  done
  rm -rf "$scratch"
  echo

  echo "### Sound"
  echo
  line=$(SDL_AUDIODRIVER=dummy /usr/bin/time -f "%e %U %S" ./tools/soundinfo/soundinfo generated/soundtrack.ogg --play 10 2>&1 >/dev/null | tail -1)
  echo "$line" | awk '{ printf "Playing the soundtrack for %.1f s through SDL'"'"'s dummy output (a real audio thread pulling decoded samples) used %.1f%% of one core.\n", $1, 100 * ($2 + $3) / $1 }'
  echo
} | tee "$report"
echo "(written to build/$report)"
