#!/usr/bin/env bash
# `make test`: the Makefile's test stages as a dependency graph, each started once its inputs
# have passed, several at once, sized to the machine (nproc). Each stage's output goes to a log
# of its own (TEST_STAGE_LOGS, by default test-results/make-test/), printed whole when the stage
# ends; the others go on when one fails. At the end: a table of each stage's wall and CPU time
# (user+sys of its process tree), the end of every failed stage's log again, and a last line
# "N passed, N failed" over every suite's test cases. Exits non-zero when any stage failed.
#   tools/test-stages.sh [STAGE...]      only these stages (and no others), in the same order
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/test-counts.sh

cores=$(nproc)
logs=${TEST_STAGE_LOGS:-test-results/make-test}
make_command=("${MAKE:-make}" --no-print-directory)

# name | inputs (must pass first) | after (must end first) | kind | counts
# Kinds: build (CPU-heavy), browser (a browser suite), window (the real program's windows, whose
# own deadlines need cores to spare), light. Counts: where the stage's test
# case counts come from (its log, or the file TAVLO_TEST_COUNTS it writes), or none.
# Among stages ready together, the first listed starts first.
stage_table=(
  "deps|||light|none"
  "format-check|deps||light|none"
  "web|deps||build|none"
  # The web checks before the sanitizer and fuzz builds: where only two builds run at once, the
  # web checks' long single chain must not be left to the end.
  "native|web||build|none"
  "web-check|web||build|vitest"
  # The sanitizer build: the unit tests, the integration tests and the fuzz targets.
  "asan|web||build|none"
  "fuzz|asan||build|file"
  "tidy|native||build|none"
  "native-unit|asan||light|ctest"
  # The sanitized tests start the plain build's program; their pages answer within deadlines, so
  # they too run with cores to spare.
  "native-integration|native asan||window|ctest"
  "webdriver|native||window|file"
  "clock-matrix-webdriver|native||window|file"
  "e2e|web||browser|file"
  # Two Chromium runners at once would share the test pages' prepared dependencies.
  "clock-matrix-e2e|web|e2e|browser|file"
)

declare -A inputs_of=() after_of=() kind_of=() counts_of=() state=() pid_of=() started=() ended=()
order=()
for row in "${stage_table[@]}"; do
  IFS='|' read -r name inputs after kind counts <<<"$row"
  order+=("$name")
  inputs_of[$name]=$inputs
  after_of[$name]=$after
  kind_of[$name]=$kind
  counts_of[$name]=$counts
  state[$name]=pending
done
if [ "$#" -gt 0 ]; then
  for name in "${order[@]}"; do state[$name]=skipped; done
  for name in "$@"; do
    if [ -z "${kind_of[$name]:-}" ]; then echo "test stages: no stage $name" >&2; exit 2; fi
    state[$name]=pending
  done
fi

rm -rf "$logs"
mkdir -p "$logs"
clock_start=$(date +%s)
now() { echo $(($(date +%s) - clock_start)); }

count_of_kind() {
  local kind=$1 status=$2 name n=0
  for name in "${order[@]}"; do
    if [ "${kind_of[$name]}" = "$kind" ] && [ "${state[$name]}" = "$status" ]; then n=$((n + 1)); fi
  done
  echo "$n"
}

# Browser suites time out on a crowded machine: one at a time while builds run, two at once
# after them. Up to four cores, at most two builds run together: each already uses every core
# (JOBS), and more would only crowd out the browser suite that runs beside them.
# The real program gives up on a window not shown in time (its own rule, which the tests keep), so
# a window suite runs alone: never beside a build, a Chromium suite or another window suite (a
# Chromium suite beside it was enough, on a loaded machine, for a call window to miss its time).
# Nothing heavy starts while it runs.
browser_room() {
  local browsers windows
  browsers=$(count_of_kind browser running)
  windows=$(count_of_kind window running)
  if [ "$windows" -gt 0 ]; then
    false
  elif [ "$(count_of_kind build running)" -gt 0 ]; then
    [ "$browsers" -lt 1 ]
  else
    [ "$browsers" -lt 2 ]
  fi
}

window_room() {
  local browsers
  browsers=$(count_of_kind browser running)
  [ "$(count_of_kind build running)" -eq 0 ] && [ "$(count_of_kind window running)" -eq 0 ] &&
    [ "$browsers" -eq 0 ]
}

build_room() {
  [ "$(count_of_kind window running)" -eq 0 ] &&
    { [ "$cores" -gt 4 ] || [ "$(count_of_kind build running)" -lt 2 ]; }
}

# The Vitest stage's workers: its share of the cores beside the builds and suites that run with
# it (half of them, at least two). Workers that cannot start within Vitest's fixed time fail
# their files, so they must not outnumber what the machine gives them.
vitest_workers=$((cores / 2 > 2 ? cores / 2 : 2))

# ready, waiting, or blocked (an input failed or was blocked).
readiness() {
  local name=$1 input
  for input in ${inputs_of[$name]}; do
    case "${state[$input]}" in
      passed | skipped) ;;
      failed | blocked) echo blocked; return ;;
      *) echo waiting; return ;;
    esac
  done
  for input in ${after_of[$name]}; do
    case "${state[$input]}" in
      pending | running) echo waiting; return ;;
    esac
  done
  echo ready
}

start_stage() {
  local name=$1
  state[$name]=running
  started[$name]=$(now)
  : >"$logs/$name.counts"
  # The compilers yield to the suites beside them, whose cases run against the clock.
  local priority=()
  case "$name" in native | asan | fuzz | tidy) priority=(nice -n 10) ;; esac
  # A session of its own, so an interrupted run can stop the stage's whole process tree.
  TAVLO_TEST_COUNTS=$PWD/$logs/$name.counts TAVLO_TEST_WORKERS=$vitest_workers \
    setsid /usr/bin/time -f '%e %U %S' -o "$logs/$name.time" \
    "${priority[@]}" "${make_command[@]}" "$name" >"$logs/$name.log" 2>&1 </dev/null &
  pid_of[$name]=$!
  echo "test stages: $name started at $(now) s"
}

start_ready_stages() {
  local name
  for name in "${order[@]}"; do
    [ "${state[$name]}" = pending ] || continue
    case "$(readiness "$name")" in
      blocked)
        state[$name]=blocked
        echo "test stages: $name not run: an input failed"
        ;;
      ready)
        case "${kind_of[$name]}" in
          browser) if browser_room; then start_stage "$name"; fi ;;
          window) if window_room; then start_stage "$name"; fi ;;
          build) if build_room; then start_stage "$name"; fi ;;
          *) start_stage "$name" ;;
        esac
        ;;
    esac
  done
}

finish_one() {
  local pid status=0 name candidate
  wait -n -p pid "${pid_of[@]}" || status=$?
  for candidate in "${!pid_of[@]}"; do
    if [ "${pid_of[$candidate]}" = "$pid" ]; then name=$candidate; fi
  done
  unset "pid_of[$name]"
  ended[$name]=$(now)
  if [ "$status" -eq 0 ]; then state[$name]=passed; else state[$name]=failed; fi
  echo "══ $name: ${state[$name]} after $((ended[$name] - started[$name])) s ($logs/$name.log)"
  cat "$logs/$name.log"
  echo "══ end of $name"
}

stop_all() {
  local pid
  for pid in "${pid_of[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 143' TERM

# "PASSED FAILED" of one ended stage; a failed stage counts at least one failure.
stage_counts() {
  local name=$1 passed=0 failed=0 p f
  case "${counts_of[$name]}" in
    vitest) read -r passed failed < <(vitest_counts "$logs/$name.log") ;;
    ctest) read -r passed failed < <(ctest_counts "$logs/$name.log") ;;
    file)
      while read -r p f; do
        passed=$((passed + p))
        failed=$((failed + f))
      done <"$logs/$name.counts"
      ;;
  esac
  if [ "${state[$name]}" = failed ] && [ "$failed" -eq 0 ]; then failed=1; fi
  echo "$passed $failed"
}

print_table() {
  local name wall user sys passed failed cpu total_cpu=0
  printf '\n%-24s %-8s %7s %7s %7s %7s %8s\n' stage result wall cpu start end tests
  for name in "${order[@]}"; do
    if [ "${state[$name]}" = skipped ]; then continue; fi
    wall=- cpu=- passed='' failed=''
    if [ -s "$logs/$name.time" ]; then
      read -r wall user sys < <(tail -n 1 "$logs/$name.time")
      wall=$(printf '%.0f' "$wall")
      cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')
      total_cpu=$((total_cpu + cpu))
    fi
    local tests=''
    if [ "${state[$name]}" = passed ] || [ "${state[$name]}" = failed ]; then
      read -r passed failed < <(stage_counts "$name")
      if [ "${counts_of[$name]}" != none ] || [ "$failed" -gt 0 ]; then tests="$passed/$failed"; fi
      total_passed=$((total_passed + passed))
      total_failed=$((total_failed + failed))
    fi
    printf '%-24s %-8s %7s %7s %7s %7s %8s\n' "$name" "${state[$name]}" "$wall" "$cpu" \
      "${started[$name]:--}" "${ended[$name]:--}" "$tests"
  done
  printf '%-24s %-8s %7s %7s %7s %7s %8s\n' total '' "$(now)" "$total_cpu" 0 "$(now)" \
    "$total_passed/$total_failed"
  echo "(seconds: wall and CPU time (user+sys) of each stage, its start and end in the run, and" \
    "of the whole run; tests passed/failed; $cores cores; logs in $logs/)"
}

echo "test stages: $cores cores; each stage's log in $logs/, printed whole when it ends"
while :; do
  start_ready_stages
  if [ "${#pid_of[@]}" -eq 0 ]; then break; fi
  finish_one
done

total_passed=0
total_failed=0
print_table
problems=()
for name in "${order[@]}"; do
  case "${state[$name]}" in
    failed) problems+=("$name") ;;
    blocked) problems+=("$name (not run)") ;;
  esac
done
for name in "${order[@]}"; do
  if [ "${state[$name]}" = failed ]; then
    echo
    echo "══ $name failed; the end of its log ($logs/$name.log):"
    tail -n 80 "$logs/$name.log"
  fi
done
# The lines naming what failed, last, where a shortened copy of the output still shows them.
failure_lines() {
  sed 's/\x1b\[[0-9;]*m//g' "$1" |
    grep -E '^(e2e|webdriver): failed: |^ *FAIL |^[A-Za-z]*Error: |\*\*\*Failed|\(Failed\)|\(Timeout\)| error: ' |
    awk '!seen[$0]++' | head -n 30 || true
}
if [ "${#problems[@]}" -gt 0 ]; then
  echo
  for name in "${order[@]}"; do
    if [ "${state[$name]}" = failed ]; then
      echo "── $name:"
      failure_lines "$logs/$name.log"
    fi
  done
  echo "Failed: ${problems[*]}"
fi
echo "$total_passed passed, $total_failed failed"
[ "${#problems[@]}" -eq 0 ]
