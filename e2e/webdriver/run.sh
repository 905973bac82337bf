#!/usr/bin/env bash
# Runs the WebDriver suites of the real program (e2e/webdriver/*.spec.ts): WebKitGTK's WebDriver
# server (WebKitWebDriver) starts build/tavlo with its automation switch and drives its window.
# Each spec file runs on its own in a sealed session (tools/run-isolated.sh: virtual display,
# private D-Bus and keyring, throwaway home) inside a network namespace of its own where the
# system allows one, so each has the service's default port to itself and the files run side by
# side. Builds nothing: needs build/tavlo as `make native` builds it.
#   e2e/webdriver/run.sh [SPEC...]    every spec file when none is given; SPEC@CLOCK@ZONE runs
#                                     one at that pinned local time and zone
#   WEBDRIVER_JOBS=N                  files at once (default: half the cores, at least two)
#   TAVLO_TEST_COUNTS=FILE            tests passed and failed are added to FILE as "P F"
# A file that says "@runs-alone" runs with no other file beside it: the program gives up
# on a call window its page has not shown within a few seconds (its own rule), which a second
# program starting beside it on a small machine was enough to make it miss.
#   WEBDRIVER_FILES=shared|alone      only the files that may share the machine, or only those
#                                     that run alone (`make test` runs the first beside the other
#                                     suites, the second with nothing beside them)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/test-counts.sh

program=${TAVLO_PROGRAM:-build/tavlo}
if [ ! -x "$program" ]; then
  echo "webdriver: $program is missing; build it with 'make native'." >&2
  exit 1
fi
if ! command -v WebKitWebDriver >/dev/null; then
  echo "webdriver: WebKitWebDriver is missing (Debian package webkit2gtk-driver)." >&2
  exit 1
fi

if [ $# -gt 0 ]; then
  specs=("$@")
else
  mapfile -t specs < <(find e2e/webdriver -name '*.spec.ts' | sort)
fi
runs_alone() { grep -q '@runs-alone' "${1%%@*}"; }
case "${WEBDRIVER_FILES:-all}" in
  all) ;;
  shared | alone)
    chosen=()
    for spec in "${specs[@]}"; do
      kind=shared
      if runs_alone "$spec"; then kind=alone; fi
      if [ "$kind" = "$WEBDRIVER_FILES" ]; then chosen+=("$spec"); fi
    done
    specs=("${chosen[@]+"${chosen[@]}"}")
    ;;
  *)
    echo "webdriver: WEBDRIVER_FILES is all, shared or alone" >&2
    exit 2
    ;;
esac
if [ "${#specs[@]}" -eq 0 ]; then
  report_counts 0 0
  echo "webdriver: no test files to run"
  exit 0
fi

# A private network has its own loopback: root may make one, others through a user namespace.
if [ "$(id -u)" = 0 ]; then netns=(unshare --net); else netns=(unshare --net --map-root-user); fi
if "${netns[@]}" true 2>/dev/null; then
  cores=$(nproc)
  jobs=${WEBDRIVER_JOBS:-$((cores / 2 > 2 ? cores / 2 : 2))}
else
  netns=()
  jobs=1
  echo "webdriver: no private network here; the files run one at a time on the shared port 8090."
fi

logs=$(mktemp -d -t tavlo-webdriver.XXXXXX)
declare -A running=() log_of=()
cleanup() {
  for pid in "${!running[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$logs"
  if declare -F forget_clock_files >/dev/null; then forget_clock_files; fi
}
trap cleanup EXIT INT TERM

source e2e/support/test-clock.sh
# Each file starts at the suites' pinned clock; only the test process and what it starts (the
# stand-in, the driver, the program) see it, not the sealed session's own servers.
run_spec() {
  local spec=${1%%@*} combination=${1#*@}
  if [ "$combination" != "$1" ]; then
    export TAVLO_TEST_CLOCK=${combination%%@*} TAVLO_TEST_TZ=${combination#*@}
  fi
  pin_test_clock || return 1
  local clock=(TZ="$TZ")
  if [ -n "${FAKETIME:-}" ]; then
    clock+=(FAKETIME="$FAKETIME" NODE_OPTIONS="$NODE_OPTIONS")
    unset FAKETIME NODE_OPTIONS
  fi
  # A file that hangs fails on its own instead of holding the whole run up.
  local command=(tools/run-isolated.sh timeout --kill-after=30 "${WEBDRIVER_FILE_TIMEOUT:-1200}"
    env "${clock[@]}" "$PWD/node_modules/.bin/vitest" run --config e2e/webdriver/vitest.config.ts "$spec")
  if [ "${#netns[@]}" -gt 0 ]; then
    "${netns[@]}" bash -c 'ip link set lo up && exec "$@"' netns "${command[@]}"
  else
    "${command[@]}"
  fi
}

# "SPEC at CLOCK ZONE" for a file run at a time of its own.
label_of() {
  local combination=${1#*@}
  if [ "$combination" = "$1" ]; then echo "$1"; else echo "${1%%@*} at ${combination/@/ }"; fi
}

passed=0
failed=0
tests_passed=0
tests_failed=0
failed_labels=()
failed_logs=()
# Waits for one file to finish and prints its whole log at once, so parallel logs never mix.
finish_one() {
  local pid status=0 p f
  wait -n -p pid "${!running[@]}" || status=$?
  local label
  label=$(label_of "${running[$pid]}")
  unset "running[$pid]"
  read -r p f < <(file_counts "$status" $(vitest_counts "${log_of[$pid]}"))
  tests_passed=$((tests_passed + p))
  tests_failed=$((tests_failed + f))
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "== webdriver: $label: passed"
  else
    failed=$((failed + 1))
    failed_labels+=("$label")
    failed_logs+=("${log_of[$pid]}")
    echo "== webdriver: $label: FAILED"
  fi
  cat "${log_of[$pid]}"
}

for index in "${!specs[@]}"; do
  alone=false
  if runs_alone "${specs[$index]}"; then alone=true; fi
  while [ "${#running[@]}" -ge "$jobs" ] || { $alone && [ "${#running[@]}" -gt 0 ]; }; do
    finish_one
  done
  run_spec "${specs[$index]}" >"$logs/$index.log" 2>&1 &
  running[$!]=${specs[$index]}
  log_of[$!]=$logs/$index.log
  if $alone; then finish_one; fi
done
while [ "${#running[@]}" -gt 0 ]; do finish_one; done

report_counts "$tests_passed" "$tests_failed"
# CI shows only the end of a run, so what failed is repeated there.
for index in "${!failed_labels[@]}"; do
  echo "webdriver: what failed in ${failed_labels[$index]}, repeated:"
  if grep -q 'Failed Tests' "${failed_logs[$index]}"; then
    sed -n '/Failed Tests/,$p' "${failed_logs[$index]}" | head -n 120
  else
    tail -n 60 "${failed_logs[$index]}"
  fi
done
for label in "${failed_labels[@]}"; do echo "webdriver: failed: $label"; done
echo "webdriver: $passed test files passed, $failed failed ($tests_passed tests passed, $tests_failed failed)"
[ "$failed" -eq 0 ]
