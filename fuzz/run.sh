#!/usr/bin/env bash
# Runs every fuzz target (FUZZ_JOBS at once, by default all of them) for a bounded time, each on a scratch copy of its corpus (the
# repository is never written), and fails when any of them finds a crash, a leak or a hang.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]   (BUILD_DIR: the sanitizer build, -DTAVLO_SANITIZE=ON)
# With TAVLO_TEST_COUNTS set, the targets passed and failed are added to that file as "P F".
set -euo pipefail

build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(cd "$build" && pwd)/fuzz-run
# One input running longer than this is reported as a hang.
input_timeout=25
# New inputs stay this small, so each target tries many; the seeds themselves (the 100,000-deep
# documents among them) first run once each at their full size.
max_len=4096

rm -rf "$work"
mkdir -p "$work"
export UBSAN_OPTIONS=print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1

declare -A pids
for corpus in "$here"/corpus/*/; do
  name=$(basename "$corpus")
  target="$build/fuzz/fuzz_$name"
  if [[ ! -x $target ]]; then
    echo "fuzz: $target is not built" >&2
    exit 1
  fi
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp -R "$corpus". "$work/$name/corpus/"
  dict=()
  if [[ -f $here/$name.dict ]]; then dict=(-dict="$here/$name.dict"); fi
  # Each target for its full time still; a smaller share of the cores only runs fewer at once.
  while [ "${FUZZ_JOBS:-0}" -gt 0 ] && [ "$(jobs -rp | wc -l)" -ge "$FUZZ_JOBS" ]; do
    wait -n || true
  done
  (
    status=0
    "$target" -timeout="$input_timeout" -artifact_prefix="$work/$name/artifacts/" \
      "$work/$name/corpus"/* &&
      "$target" -max_total_time="$seconds" -max_len="$max_len" -timeout="$input_timeout" \
        "${dict[@]}" -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
        "$work/$name/corpus" || status=$?
    echo "$status" >"$work/$name/status"
  ) >"$work/$name/log" 2>&1 &
  pids[$name]=$!
done
wait

failed=()
for name in "${!pids[@]}"; do
  if [ "$(cat "$work/$name/status" 2>/dev/null)" = 0 ]; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$' || true)
    echo "fuzz: $name ok (${runs:-?} inputs in ${seconds}s)"
  else
    failed+=("$name")
    echo "fuzz: $name FAILED; the end of its log ($work/$name/log):"
    tail -n 60 "$work/$name/log"
    # The input at fault: what the fuzzer saved, or else the seed it was running.
    input=$(ls "$work/$name/artifacts"/* 2>/dev/null | head -n 1 || true)
    [[ -n $input ]] || input=$(grep '^Running: ' "$work/$name/log" | tail -n 1 | cut -d' ' -f2- || true)
    echo "fuzz: reproduce with $build/fuzz/fuzz_$name $input"
  fi
done

if [ -n "${TAVLO_TEST_COUNTS:-}" ]; then
  echo "$((${#pids[@]} - ${#failed[@]})) ${#failed[@]}" >>"$TAVLO_TEST_COUNTS"
fi
if ((${#failed[@]} > 0)); then
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: all ${#pids[@]} targets ran ${seconds}s without a fault"
