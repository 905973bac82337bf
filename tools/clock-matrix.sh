#!/usr/bin/env bash
# Runs the cases of e2e/clock-sensitive-specs.txt's files that depend on the day or the hour (their
# titles end in "@clock") again at other pinned local times and time zones
# (e2e/support/test-clock.sh): each (file, time, zone) is one unit in its runner's pool, the
# Chromium files through e2e/run.sh, the real-window ones through e2e/webdriver/run.sh. The
# normal runs run every case, marked or not.
#   tools/clock-matrix.sh [all|e2e|webdriver]
# With all, the two runners go side by side on more than four cores, else one after the other.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every listed file runs early in a day east of UTC (the service's "minutes ago" fall on
# yesterday, and the local date is a day ahead of UTC's) and seconds before midnight in UTC (its
# first test crosses midnight while it runs). The files marked "every" (the screens headed by day)
# also run at the remaining corners: seconds before midnight and early in the day in both zones,
# and noon in UTC. The main suites already run every file at 2026-12-15T12:00:00@Asia/Tashkent.
edges=(2026-12-15T00:05:00@Asia/Tashkent 2026-12-15T23:59:30@UTC)
corners=(2026-12-15T23:59:30@Asia/Tashkent 2026-12-15T00:05:00@UTC 2026-12-15T12:00:00@UTC)

# Prints SPEC@CLOCK@ZONE for every listed file of one runner and each of its combinations.
units() {
  local runner=$1 spec mark combination
  while read -r spec mark; do
    case "$spec" in
      '' | '#'*) continue ;;
      e2e/webdriver/*) [ "$runner" = webdriver ] || continue ;;
      *) [ "$runner" = e2e ] || continue ;;
    esac
    local combinations=("${edges[@]}")
    if [ "$mark" = every ]; then combinations+=("${corners[@]}"); fi
    for combination in "${combinations[@]}"; do echo "$spec@$combination"; done
  done <e2e/clock-sensitive-specs.txt
}

# Only the marked cases (the runners' Vitest configurations read this).
export TAVLO_TEST_NAME_PATTERN='@clock'

# A listed file with no marked case would pass here without running anything.
unmarked() {
  local spec _ status=0
  while read -r spec _; do
    case "$spec" in '' | '#'*) continue ;; esac
    if ! grep -q "@clock['\"\`]" "$spec"; then
      echo "clock matrix: $spec is listed in e2e/clock-sensitive-specs.txt but marks no case" \
        "with \"@clock\" at the end of its title" >&2
      status=1
    fi
  done <e2e/clock-sensitive-specs.txt
  return "$status"
}
unmarked

run_part() {
  local runner=$1 list
  mapfile -t list < <(units "$runner")
  if [ "${#list[@]}" -eq 0 ]; then return 0; fi
  echo "clock matrix: ${#list[@]} runs of $runner files"
  case "$runner" in
    e2e) bash e2e/run.sh "${list[@]}" ;;
    webdriver) bash e2e/webdriver/run.sh "${list[@]}" ;;
  esac
}

# Both runners at once, each printed whole when it ends so their output does not mix.
run_both_at_once() {
  local scratch status=0
  scratch=$(mktemp -d -t tavlo-clock-matrix.XXXXXX)
  run_part e2e >"$scratch/e2e.log" 2>&1 &
  local e2e=$!
  run_part webdriver >"$scratch/webdriver.log" 2>&1 &
  local webdriver=$!
  wait "$webdriver" || status=1
  cat "$scratch/webdriver.log"
  wait "$e2e" || status=1
  cat "$scratch/e2e.log"
  rm -rf "$scratch"
  return "$status"
}

part=${1:-all}
case "$part" in
  e2e | webdriver) run_part "$part" ;;
  all)
    if [ "$(nproc)" -gt 4 ]; then
      run_both_at_once
    else
      status=0
      run_part e2e || status=1
      run_part webdriver || status=1
      exit "$status"
    fi
    ;;
  *)
    echo "usage: tools/clock-matrix.sh [all|e2e|webdriver]" >&2
    exit 2
    ;;
esac
