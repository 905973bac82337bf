#!/usr/bin/env bash
# Runs each benchmark command given (one argument each, run by bash) to its end, whatever the ones
# before it said: a benchmark over its limit still leaves every other figure printed. Ends with a
# line per benchmark (over its limit or not, and its time) and exits non-zero when any was over.
#   tools/run-benches.sh 'build/tavlo_benchmarks' 'node --import tsx e2e/bench/feed.bench.ts' ...
set -uo pipefail

summary=()
over=0
for command in "$@"; do
  echo "══ bench: $command"
  SECONDS=0
  if bash -c "$command"; then
    summary+=("within its limits   ${SECONDS} s  $command")
  else
    summary+=("OVER ITS LIMIT      ${SECONDS} s  $command")
    over=$((over + 1))
  fi
done

echo "══ bench: each benchmark"
printf '  %s\n' "${summary[@]}"
if [ "$over" -gt 0 ]; then
  echo "bench: $over of $# over their limits (their figures above)" >&2
  exit 1
fi
echo "bench: all $# within their limits"
