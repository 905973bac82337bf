#!/usr/bin/env bash
# `make test`: the Makefile's test stages as a dependency graph, each started once its inputs
# have passed, several at once out of one budget of cores: the cores this process may run on
# (nproc, which honours taskset), or TAVLO_TEST_CORES. A stage is handed a share of that pool when
# it starts and gives it back when it ends; it runs with exactly that share (JOBS for ninja,
# clang-tidy, ctest and clang-format, TAVLO_TEST_WORKERS for Vitest, E2E_JOBS for Chromium files,
# WEBDRIVER_JOBS for WebDriver files, FUZZ_JOBS for fuzz targets), so the running stages never
# ask for more cores than the pool holds. Each stage's output goes to a log of its own
# (TEST_STAGE_LOGS, by default test-results/make-test/), printed whole when the stage ends; the
# others go on when one fails. The load average is sampled every 10 s into load-average.txt
# there. At the end: a table of each stage's share, wall and CPU time (user+sys of its process
# tree), the load average's maximum and median, the end of every failed stage's log again, and
# a last line "N passed, N failed" over every suite's test cases. Exits non-zero when any stage
# failed.
#   tools/test-stages.sh [STAGE...]      only these stages (and no others), in the same order
#   tools/test-stages.sh --plan [--cores N] [STAGE...]
#       runs nothing: the same scheduler over stand-in stages (their lengths a rough model, on a
#       clock of the plan's own), printing each stage's share and the jobs it would run with,
#       when it would start, grow and end, and the table.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/test-counts.sh

plan=false
arguments=()
while [ "$#" -gt 0 ]; do
  case "$1" in
    --plan) plan=true ;;
    --cores)
      TAVLO_TEST_CORES=${2:?--cores N}
      shift
      ;;
    *) arguments+=("$1") ;;
  esac
  shift
done
set -- "${arguments[@]+"${arguments[@]}"}"

cores=${TAVLO_TEST_CORES:-$(nproc)}
if ! [[ $cores =~ ^[1-9][0-9]*$ ]]; then
  echo "test stages: TAVLO_TEST_CORES must be a positive number of cores" >&2
  exit 2
fi
half=$((cores / 2 > 1 ? cores / 2 : 1))
logs=${TEST_STAGE_LOGS:-test-results/make-test}
if $plan; then logs=${TEST_STAGE_LOGS:-test-results/make-test-plan}; fi
make_command=("${MAKE:-make}" --no-print-directory)

# name | inputs (must pass first) | after (must end first) | kind | counts | share
# Kinds: build (CPU-heavy), browser (a Chromium suite), shared-window (the real program's windows
# that may share the machine), window (the real program's windows that run with nothing beside them:
# the program's own deadlines need cores to spare), light. Counts: where the stage's test case
# counts come from (its log, or the file TAVLO_TEST_COUNTS it writes), or none. Share: "LEAST MOST
# [grows]", each a number of cores, "half" (of the pool, at least one) or "all": the stage starts
# once the pool has LEAST cores free and takes up to MOST; one that grows is handed cores freed
# later that no waiting stage can use. A Chromium file counts two cores: its browser, renderer,
# Vitest and stand-in keep about two busy while it loads the client case after case (counted as
# one, four files beside a build held the load average near 30 on eight cores). A WebDriver file
# counts one: its program, driver, display and stand-in wait on the program's windows much of the
# time, but eight at once beside two Chromium files held the load average near 27. Among stages
# ready together, the first listed starts first.
stage_table=(
  "deps|||light|none|1 1"
  "format-check|deps||light|none|1 2"
  "web|deps||light|none|1 2"
  # The longest stage, held up by the suites' own waits more than by cores: it starts first,
  # beside the builds, and grows once they are done.
  "e2e|web||browser|file|2 half grows"
  # A build waits for half the pool rather than crawl on one core beside the others.
  "native|web||build|none|half all"
  "web-check|web||build|vitest|half half"
  # The sanitizer build: the unit tests, the integration tests and the fuzz targets.
  "asan|web||build|none|half all"
  "fuzz|asan||build|file|1 half"
  "tidy|native||build|none|half all"
  "native-unit|asan||build|ctest|half all"
  # The sanitized tests start the plain build's program; their pages answer within deadlines, so
  # they too run with cores to spare. CTest runs them one at a time.
  "native-integration|native asan||window|ctest|1 2"
  # The real program's files that may share the machine run beside the others once it is built;
  # those that say "@runs-alone" (a call window must show within the program's own time) run
  # with nothing beside them, one at a time.
  "webdriver-shared|native||shared-window|file|1 2"
  "clock-matrix-webdriver-shared|native||shared-window|file|1 2"
  "webdriver-alone|native||window|file|1 1"
  "clock-matrix-webdriver-alone|native||window|file|1 1"
  "clock-matrix-e2e|web||browser|file|2 half grows"
)

declare -A inputs_of=() after_of=() kind_of=() counts_of=() state=() pid_of=() started=() ended=()
declare -A least_of=() most_of=() grows_of=() share_of=() first_share_of=() share_file_of=()
order=()

# A share's bound in cores: a number, "half" or "all", never more than the pool.
cores_of() {
  local n
  case "$1" in
    all) n=$cores ;;
    half) n=$half ;;
    *) n=$1 ;;
  esac
  echo $((n < cores ? n : cores))
}

for row in "${stage_table[@]}"; do
  IFS='|' read -r name inputs after kind counts share <<<"$row"
  read -r least most grows <<<"$share"
  order+=("$name")
  inputs_of[$name]=$inputs
  after_of[$name]=$after
  kind_of[$name]=$kind
  counts_of[$name]=$counts
  least_of[$name]=$(cores_of "$least")
  most_of[$name]=$(cores_of "$most")
  grows_of[$name]=${grows:-}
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
logs=$(cd "$logs" && pwd)
clock_start=$(date +%s)
# The plan keeps a clock of its own, moved on to each stand-in stage's end.
plan_clock=0
now() {
  if $plan; then echo "$plan_clock"; else echo $(($(date +%s) - clock_start)); fi
}

count_of_kind() {
  local kind=$1 status=$2 name n=0
  for name in "${order[@]}"; do
    if [ "${kind_of[$name]}" = "$kind" ] && [ "${state[$name]}" = "$status" ]; then n=$((n + 1)); fi
  done
  echo "$n"
}

# The real program gives up on a window not shown in time (its own rule, which the tests keep), so
# a window suite runs alone: never beside a build, a Chromium suite or another window suite (a
# Chromium suite beside it was enough, on a loaded machine, for a call window to miss its time).
# Nothing starts while it runs.
browser_room() { [ "$(count_of_kind window running)" -eq 0 ]; }

window_room() {
  local name
  for name in "${order[@]}"; do
    if [ "${state[$name]}" = running ]; then return 1; fi
  done
}

build_room() { [ "$(count_of_kind window running)" -eq 0 ]; }

# Cores of the pool no running stage holds.
free_cores() {
  local name held=0
  for name in "${!share_of[@]}"; do held=$((held + share_of[$name])); done
  echo $((cores - held))
}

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

# The Chromium files N cores run at once: two cores a file, at least one file.
files_of() { echo $(($1 / 2 > 1 ? $1 / 2 : 1)); }

# The environment that sizes a stage to its share of N cores.
share_environment() {
  local name=$1 n=$2
  echo "JOBS=$n TAVLO_TEST_WORKERS=$n E2E_JOBS=$(files_of "$n") WEBDRIVER_JOBS=$n FUZZ_JOBS=$n"
}

# The jobs a stage runs with, for the log: what its share means to it.
share_meaning() {
  local name=$1 n=$2
  case "$name" in
    deps) echo "npm ci" ;;
    web) echo "one Vite build" ;;
    format-check) echo "clang-format -P $n" ;;
    native | asan) echo "ninja -j $n" ;;
    tidy) echo "clang-tidy $n at once" ;;
    web-check) echo "lint, type check and Vitest with $((n > 3 ? n - 2 : 1)) workers, $n at once" ;;
    fuzz) echo "$n fuzz targets at once" ;;
    native-unit) echo "ctest -j $n" ;;
    native-integration) echo "ctest, one test at a time" ;;
    e2e | clock-matrix-e2e) echo "$(files_of "$n") Chromium files at once" ;;
    webdriver-shared | clock-matrix-webdriver-shared) echo "$n WebDriver files at once" ;;
    webdriver-alone | clock-matrix-webdriver-alone) echo "one WebDriver file at a time" ;;
    *) echo "$n" ;;
  esac
}

# The plan's stand-in of a stage: a rough length in seconds of a run on its share (from a full run
# on eight cores: the core-seconds it held over the share, or the suite's own length).
plan_seconds() {
  local name=$1 n=$2
  case "$name" in
    deps) echo 40 ;;
    format-check) echo 30 ;;
    web) echo 60 ;;
    native) echo $((450 / n + 25)) ;;
    asan) echo $((600 / n + 30)) ;;
    tidy) echo $((1100 / n + 35)) ;;
    # Three lanes: the lint (~300 s on one core), the type check and formatting (~150 s), and
    # the unit tests on the cores left, one after the other when the share is smaller.
    web-check)
      case "$n" in
        1) echo 1040 ;;
        2) echo 740 ;;
        *) echo $((530 / (n - 2) + 60 > 300 ? 530 / (n - 2) + 60 : 300)) ;;
      esac
      ;;
    fuzz) echo $((((8 + n - 1) / n) * 30 + 20)) ;;
    native-unit) echo $((250 / n + 15)) ;;
    native-integration) echo 220 ;;
    # The browser suites by their files at once.
    e2e) echo $((4400 / $(files_of "$n") + 60)) ;;
    clock-matrix-e2e) echo $((2300 / $(files_of "$n") + 40)) ;;
    webdriver-shared) echo $((1100 / n + 40)) ;;
    webdriver-alone) echo 240 ;;
    clock-matrix-webdriver-shared) echo $((820 / n + 30)) ;;
    clock-matrix-webdriver-alone) echo 100 ;;
    *) echo 10 ;;
  esac
}

start_stage() {
  local name=$1 n=$2
  state[$name]=running
  started[$name]=$(now)
  share_of[$name]=$n
  first_share_of[$name]=$n
  : >"$logs/$name.counts"
  # A stage that grows reads its share again from this file before it starts more work.
  share_file_of[$name]=$logs/$name.share
  echo "$n" >"${share_file_of[$name]}"
  local environment
  read -ra environment < <(share_environment "$name" "$n")
  echo "test stages: $name started at $(now) s with $n of $cores cores ($(share_meaning "$name" "$n"))"
  if $plan; then
    plan_end[$name]=$((plan_clock + $(plan_seconds "$name" "$n")))
    : >"$logs/$name.log"
    pid_of[$name]=plan
    return
  fi
  # The compilers yield to the suites beside them, whose cases run against the clock.
  local priority=()
  case "$name" in native | asan | fuzz | tidy) priority=(nice -n 10) ;; esac
  # A session of its own, so an interrupted run can stop the stage's whole process tree. JOBS on
  # the command line, so a JOBS given to the outer make does not override the share.
  env "${environment[@]}" TAVLO_TEST_COUNTS="$logs/$name.counts" \
    TAVLO_STAGE_SHARE_FILE="${share_file_of[$name]}" \
    setsid /usr/bin/time -f '%e %U %S' -o "$logs/$name.time" \
    "${priority[@]}" "${make_command[@]}" "JOBS=$n" "$name" >"$logs/$name.log" 2>&1 </dev/null &
  pid_of[$name]=$!
}
declare -A plan_end=()

start_ready_stages() {
  local name free least room
  for name in "${order[@]}"; do
    [ "${state[$name]}" = pending ] || continue
    case "$(readiness "$name")" in
      blocked)
        state[$name]=blocked
        echo "test stages: $name not run: an input failed"
        ;;
      ready)
        case "${kind_of[$name]}" in
          browser | shared-window) room=browser_room ;;
          window) room=window_room ;;
          build) room=build_room ;;
          *) room=true ;;
        esac
        $room || continue
        free=$(free_cores)
        least=${least_of[$name]}
        if [ "$free" -ge "$least" ]; then
          start_stage "$name" "$((free < most_of[$name] ? free : most_of[$name]))"
        fi
        ;;
    esac
  done
}

# Cores no stage can start with go to the running stages that grow, while no stage that could
# start is waiting for them (a window suite waits for the Chromium suites to end, which this
# only hastens).
grow_running_stages() {
  local name free more
  for name in "${order[@]}"; do
    if [ "${state[$name]}" = pending ] && [ "${kind_of[$name]}" != window ] &&
      [ "$(readiness "$name")" = ready ]; then
      return 0
    fi
  done
  for name in "${order[@]}"; do
    [ "${state[$name]}" = running ] && [ -n "${grows_of[$name]}" ] || continue
    free=$(free_cores)
    [ "$free" -gt 0 ] || return 0
    more=$((cores - share_of[$name]))
    more=$((more < free ? more : free))
    [ "$more" -gt 0 ] || continue
    if $plan; then
      # What is left of the stand-in's length, spread over its larger share.
      plan_end[$name]=$((plan_clock + (plan_end[$name] - plan_clock) * share_of[$name] /
        (share_of[$name] + more)))
    fi
    share_of[$name]=$((share_of[$name] + more))
    echo "${share_of[$name]}" >"${share_file_of[$name]}.new"
    mv "${share_file_of[$name]}.new" "${share_file_of[$name]}"
    echo "test stages: $name grows to ${share_of[$name]} of $cores cores at $(now) s" \
      "($(share_meaning "$name" "${share_of[$name]}"))"
  done
}

finish_one() {
  local pid status=0 name='' candidate
  if $plan; then
    for candidate in "${!pid_of[@]}"; do
      if [ -z "$name" ] || [ "${plan_end[$candidate]}" -lt "${plan_end[$name]}" ]; then
        name=$candidate
      fi
    done
    plan_clock=${plan_end[$name]}
  else
    wait -n -p pid "${pid_of[@]}" || status=$?
    for candidate in "${!pid_of[@]}"; do
      if [ "${pid_of[$candidate]}" = "$pid" ]; then name=$candidate; fi
    done
  fi
  unset "pid_of[$name]" "share_of[$name]"
  ended[$name]=$(now)
  if [ "$status" -eq 0 ]; then state[$name]=passed; else state[$name]=failed; fi
  echo "══ $name: ${state[$name]} after $((ended[$name] - started[$name])) s ($logs/$name.log)"
  if ! $plan; then
    cat "$logs/$name.log"
    echo "══ end of $name"
  fi
}

stop_all() {
  local pid
  stop_sampler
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

# Every 10 s, "SECOND LOAD BUSY" a line into load-average.txt: the one-minute load average, and
# the cores the whole machine kept busy since the last sample (from /proc/stat, so it counts the
# processes no stage waited for too, a browser's helpers or a session's daemons).
sampler=''
start_sampler() {
  (
    ticks=$(getconf CLK_TCK)
    read -r _ user nice system _ _ irq softirq steal _ </proc/stat
    busy_before=$((user + nice + system + irq + softirq + steal))
    at_before=$(date +%s%N)
    while :; do
      sleep 10
      read -r load _ </proc/loadavg
      read -r _ user nice system _ _ irq softirq steal _ </proc/stat
      busy=$((user + nice + system + irq + softirq + steal))
      at=$(date +%s%N)
      # Hundredths of a core: busy ticks over the ticks of the time gone by.
      cores_busy=$(((busy - busy_before) * 100 * 1000000000 / (ticks * (at - at_before))))
      printf '%s %s %d.%02d\n' "$(now)" "$load" $((cores_busy / 100)) $((cores_busy % 100))
      busy_before=$busy
      at_before=$at
    done
  ) >"$logs/load-average.txt" 2>/dev/null </dev/null &
  sampler=$!
}
stop_sampler() {
  if [ -n "$sampler" ]; then
    kill "$sampler" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
    sampler=''
  fi
}

# "MAXIMUM MEDIAN SAMPLES" of column COLUMN of the samples (2: the load average, 3: busy cores).
sample_summary() {
  sort -g -k"$1,$1" "$logs/load-average.txt" | awk -v column="$1" '
    { value[NR] = $column }
    END {
      if (NR == 0) { print "- - 0"; exit }
      median = NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2
      printf "%.2f %.2f %d\n", value[NR], median, NR
    }'
}

# The machine's CPU seconds over the samples (busy cores times their 10 s).
machine_cpu() {
  awk '{ total += $3 * 10 } END { printf "%d\n", total }' "$logs/load-average.txt"
}

print_table() {
  local name wall user sys passed failed cpu total_cpu=0 share
  printf '\n%-24s %-8s %9s %7s %7s %7s %7s %8s\n' stage result share wall cpu start end tests
  for name in "${order[@]}"; do
    if [ "${state[$name]}" = skipped ]; then continue; fi
    wall=- cpu=- passed='' failed='' share=-
    if [ -n "${first_share_of[$name]:-}" ]; then
      share=${first_share_of[$name]}
      # A stage that grew: the share it started with, and the one it ended with.
      if [ -s "$logs/$name.share" ] && [ "$(cat "$logs/$name.share")" != "$share" ]; then
        share="$share->$(cat "$logs/$name.share")"
      fi
    fi
    if $plan; then
      if [ -n "${ended[$name]:-}" ]; then wall=$((ended[$name] - started[$name])); fi
    elif [ -s "$logs/$name.time" ]; then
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
    printf '%-24s %-8s %9s %7s %7s %7s %7s %8s\n' "$name" "${state[$name]}" "$share" "$wall" \
      "$cpu" "${started[$name]:--}" "${ended[$name]:--}" "$tests"
  done
  if $plan; then total_cpu=-; fi
  printf '%-24s %-8s %9s %7s %7s %7s %7s %8s\n' total '' "$cores" "$(now)" "$total_cpu" 0 \
    "$(now)" "$total_passed/$total_failed"
  echo "(seconds: wall and CPU time (user+sys) of each stage, its start and end in the run, and" \
    "of the whole run; share: the cores of the pool it ran with; tests passed/failed; $cores" \
    "cores; logs in $logs/)"
  if ! $plan; then
    local maximum median samples
    read -r maximum median samples < <(sample_summary 2)
    echo "load average (1 min, $samples samples 10 s apart, $logs/load-average.txt):" \
      "maximum $maximum, median $median, on $cores cores (1.5 x cores: $((cores * 3 / 2)))"
    read -r maximum median samples < <(sample_summary 3)
    echo "busy cores of the whole machine over the same samples: maximum $maximum, median" \
      "$median; $(machine_cpu) CPU seconds in all"
  fi
}

if $plan; then
  echo "test stages: the plan on $cores cores (nothing runs; lengths are a rough model)"
else
  echo "test stages: $cores cores; each stage's log in $logs/, printed whole when it ends"
  start_sampler
fi
while :; do
  start_ready_stages
  grow_running_stages
  if [ "${#pid_of[@]}" -eq 0 ]; then break; fi
  finish_one
done
stop_sampler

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
