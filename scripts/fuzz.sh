#!/usr/bin/env bash
# Fuzzes the readers of outside bytes with libFuzzer, AddressSanitizer and
# UBSan (clang, in build-fuzz/ with the recording device: no GPU needed).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (300), on every core
#                                           (FUZZ_JOBS=N: on N; two runs of one core each
#                                           fuzz two lists of targets side by side)
#   scripts/fuzz.sh --seed [TARGET...]      remakes the seed corpora from the show's content
#                                           and hand-made cases, merged to a minimal set
#
# A run adds what raised coverage to tests/fuzz/corpus/TARGET (merged, so it
# stays minimal) and copies each finding, minimised, to
# tests/fuzz/regressions/TARGET/, where the test command replays it: mend
# the reader, then commit both. An input that runs past a second or
# allocates past the memory limits is a finding too. It ends with a table:
# target, runs, coverage, corpus size, findings.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fuzz=$root/tests/fuzz

all=($(sed -n 's/^set(FUZZ_TARGETS \(.*\))$/\1/p' "$fuzz/CMakeLists.txt"))
seed=0
seconds=300
if [ "${1:-}" = --seed ]; then
  seed=1
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  if [[ " ${all[*]} " != *" $t "* ]]; then
    echo "fuzz.sh: no target \"$t\"; the targets are: ${all[*]}" >&2
    exit 2
  fi
done

jobs=${FUZZ_JOBS:-$(nproc)}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: FUZZ_JOBS must be a count of cores, not \"$jobs\"" >&2; exit 2; }

bash scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target fuzz_targets
# Limits: a second an input; no single allocation past 64 MB (the largest
# asset the show loads, its soundtrack, is under 3 MB) and 2 GB in all
# (AddressSanitizer's shadow included).
limits=(-timeout=1 -malloc_limit_mb=64 -rss_limit_mb=2048)
# A leak inside a library we cannot mend is listed there, with why.
export LSAN_OPTIONS="suppressions=$fuzz/lsan.supp:print_suppressions=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# libFuzzer writes what a run finds into the current folder unless told:
# the runs that only look again keep theirs out of the tree.
aside=(-artifact_prefix="$work/aside-")

dictionary() {
  if [ -f "$fuzz/dict/$1.dict" ]; then echo "-dict=$fuzz/dict/$1.dict"; fi
}

if [ $seed -eq 1 ]; then
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --target fuzz_seeds baseparvo.tv3
  bash "$fuzz/seeds.sh" "$work/seeds" "$root/build"
  for t in "${targets[@]}"; do
    mkdir -p "$fuzz/corpus/$t" "$work/merged/$t"
    build-fuzz/tests/fuzz/fuzz_$t -merge=1 "${limits[@]}" "${aside[@]}" $(dictionary "$t") \
      "$work/merged/$t" "$fuzz/corpus/$t" "$work/seeds/$t" >"$work/$t.merge.log" 2>&1 || {
      tail -20 "$work/$t.merge.log"
      echo "fuzz.sh: merging the seeds of $t failed" >&2
      exit 1
    }
    rm -rf "$fuzz/corpus/$t"
    mv "$work/merged/$t" "$fuzz/corpus/$t"
    echo "$t: $(ls "$fuzz/corpus/$t" | wc -l) seeds, $(du -sk "$fuzz/corpus/$t" | cut -f1) KB"
  done
  exit 0
fi

table=()
status=0
for t in "${targets[@]}"; do
  echo "== $t: $seconds s on $jobs cores"
  mkdir -p "$work/$t/new" "$work/$t/findings" "$fuzz/corpus/$t"
  regressions=()
  [ -d "$fuzz/regressions/$t" ] && regressions=("$fuzz/regressions/$t")
  # Fork mode goes on after a finding, so one run can collect several. Its
  # timeout handler allocates, and a job whose second ran out inside the
  # allocator waits for itself for ever (seen here): the watchdog ends such
  # a run, and what it found so far is merged as usual.
  timeout --kill-after=30 $((seconds + 300)) build-fuzz/tests/fuzz/fuzz_$t -fork=$jobs -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" "${limits[@]}" $(dictionary "$t") \
    -artifact_prefix="$work/$t/findings/" \
    "$work/$t/new" "$fuzz/corpus/$t" "${regressions[@]}" >"$work/$t.log" 2>&1 || true
  stats=$(grep -E '^#[0-9]+: cov: ' "$work/$t.log" | tail -1 || true)
  runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$stats")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$stats")
  if [ -z "$runs" ]; then
    tail -30 "$work/$t.log"
    echo "fuzz.sh: $t did not run" >&2
    table+=("$t|-|-|-|did not run")
    status=1
    continue
  fi
  # Keep the corpus minimal: only what adds coverage joins it. A merge that
  # fails may have written part of the set, so the corpus is replaced only
  # by a whole one; otherwise the run's new inputs join it as they are, and
  # nothing found or kept before is lost.
  mkdir -p "$work/$t/merged"
  if build-fuzz/tests/fuzz/fuzz_$t -merge=1 "${limits[@]}" "${aside[@]}" "$work/$t/merged" "$fuzz/corpus/$t" \
       "$work/$t/new" >"$work/$t.merge.log" 2>&1; then
    if [ "$(ls "$work/$t/merged" | wc -l)" -gt 0 ]; then
      rm -rf "$fuzz/corpus/$t"
      mv "$work/$t/merged" "$fuzz/corpus/$t"
    fi
  else
    tail -20 "$work/$t.merge.log"
    echo "fuzz.sh: merging $t failed; its corpus keeps what it had, and the run's new inputs join it unmerged" >&2
    cp -rn "$work/$t/new/." "$fuzz/corpus/$t/" || echo "fuzz.sh: the new inputs of $t could not be kept" >&2
    status=1
  fi
  # Fork mode finds one fault many times: each finding is run again alone,
  # and only the first of each place (the innermost frame of ours, or the
  # kind of finding when none shows) is kept.
  findings=0
  declare -A seen=()
  for artifact in "$work/$t/findings"/*; do
    [ -f "$artifact" ] || continue
    kind=$(basename "$artifact" | cut -d- -f1)
    report=$(build-fuzz/tests/fuzz/fuzz_$t "${limits[@]}" "${aside[@]}" "$artifact" 2>&1 || true)
    # libFuzzer's second is wall time, and on a busy machine a job can be
    # starved past it: a hang (or a unit it calls slow) counts when the input
    # alone takes a second of the processor's time.
    if [ "$kind" = timeout ] || [ "$kind" = slow ]; then
      cpu=$( { TIMEFORMAT='%U %S'; time timeout 60 build-fuzz/tests/fuzz/fuzz_$t -timeout=0 "${aside[@]}" \
        -malloc_limit_mb=64 -rss_limit_mb=2048 "$artifact" >/dev/null 2>&1; } 2>&1 | tail -1 || true)
      if [ -n "$cpu" ] && awk '{exit !($1 + $2 < 1)}' <<<"$cpu"; then
        echo "$t: a $kind input took $(awk '{print $1 + $2}' <<<"$cpu") s of the processor alone (the machine was busy); not kept"
        continue
      fi
    fi
    place=$(grep -m1 -oE ' in (Torvu|Halvex|Tools)::[^ ]*.* /[^ ]*:[0-9]+' <<<"$report" | sed 's/.* \(\/[^ ]*\)$/\1/' || true)
    [ -n "$place" ] || place=$(grep -m1 -oE '^/[^ ]*:[0-9]+:[0-9]+: runtime error' <<<"$report" | cut -d' ' -f1 || true)
    reason=$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-z-]+|runtime error: .*' <<<"$report" || true)
    # A crash that does not come again alone is most often a library of
    # Debian's reading past our buffer into whatever lies beyond it: the
    # sanitizers cannot see into those libraries, Valgrind can (through the
    # plain build's replay of the target, when there is one).
    if [ "$kind" = crash ] && [ -z "$reason" ] && [ -x "build/tests/fuzz/replay_$t" ] && command -v valgrind >/dev/null; then
      watched=$(valgrind -q "build/tests/fuzz/replay_$t" "$artifact" 2>&1 | sed -n 's/^==[0-9]*== //p' | head -2 | paste -sd' ' || true)
      reason="did not crash alone${watched:+; Valgrind: $watched}"
      # Then the jobs' own reports are the only account there is of it
      # (fork mode keeps the sanitizers' first lines in the run's log).
      grep -E 'runtime error|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|deadly signal' "$work/$t.log" |
        sort | uniq -c | sort -rn | head -5 | sed "s/^/$t: in the run's log: /" || true
    fi
    key="$kind ${place:-?}"
    [ -z "${seen[$key]+set}" ] || continue
    seen[$key]=1
    findings=$((findings + 1))
    minimised="$work/$t/minimised"
    # Crashes shrink while they still crash; a hang or a runaway allocation is kept as found.
    if [ "$kind" = crash ] || [ "$kind" = leak ]; then
      build-fuzz/tests/fuzz/fuzz_$t -minimize_crash=1 -max_total_time=30 "${limits[@]}" \
        -exact_artifact_path="$minimised" "$artifact" >/dev/null 2>&1 || true
    fi
    [ -f "$minimised" ] || cp "$artifact" "$minimised"
    mkdir -p "$fuzz/regressions/$t"
    cp "$minimised" "$fuzz/regressions/$t/$kind-$(sha1sum "$minimised" | cut -c1-16)"
    rm -f "$minimised"
    echo "$t: $kind at ${place:-(no frame of ours)}: ${reason:-?}; kept in tests/fuzz/regressions/$t/"
  done
  unset seen
  [ $findings -eq 0 ] || status=1
  table+=("$t|$runs|$cov|$(ls "$fuzz/corpus/$t" | wc -l)|$findings")
  # Each target's row as it ends too, so a long run stopped early keeps its figures.
  echo "$t: $runs runs, coverage $cov, corpus $(ls "$fuzz/corpus/$t" | wc -l), findings $findings"
done

echo
printf '%-8s %12s %9s %7s %9s\n' target runs coverage corpus findings
for row in "${table[@]}"; do
  IFS='|' read -r t runs cov corpus findings <<<"$row"
  printf '%-8s %12s %9s %7s %9s\n' "$t" "$runs" "$cov" "$corpus" "$findings"
done
exit $status
