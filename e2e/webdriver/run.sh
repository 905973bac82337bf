#!/usr/bin/env bash
# Runs the WebDriver suites of the real program (e2e/webdriver/*.spec.ts): WebKitGTK's WebDriver
# server (WebKitWebDriver) starts build/tavlo with its automation switch and drives its window.
# Each spec file runs on its own in a sealed session (tools/run-isolated.sh: virtual display,
# private D-Bus and keyring, throwaway home) inside a network namespace of its own where the
# system allows one, so each has the service's default port to itself and the files run side by
# side. Builds nothing: needs build/tavlo as `make native` builds it.
#   e2e/webdriver/run.sh [SPEC...]    every spec file when none is given
#   WEBDRIVER_JOBS=N                  files at once (default: half the cores, at least two)
set -euo pipefail
cd "$(dirname "$0")/../.."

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
}
trap cleanup EXIT INT TERM

source e2e/support/test-clock.sh
# Each file starts at the suites' pinned clock; only the test process and what it starts (the
# stand-in, the driver, the program) see it, not the sealed session's own servers.
run_spec() {
  pin_test_clock || return 1
  local clock=(TZ="$TZ")
  if [ -n "${FAKETIME:-}" ]; then
    clock+=(FAKETIME="$FAKETIME" LD_PRELOAD="$LD_PRELOAD")
    unset FAKETIME LD_PRELOAD
  fi
  local command=(tools/run-isolated.sh env "${clock[@]}"
    npx vitest run --config e2e/webdriver/vitest.config.ts "$1")
  if [ "${#netns[@]}" -gt 0 ]; then
    "${netns[@]}" bash -c 'ip link set lo up && exec "$@"' netns "${command[@]}"
  else
    "${command[@]}"
  fi
}

passed=0
failed=0
# Waits for one file to finish and prints its whole log at once, so parallel logs never mix.
finish_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local spec=${running[$pid]}
  unset "running[$pid]"
  echo "== webdriver: $spec"
  cat "${log_of[$pid]}"
  if [ "$status" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

for index in "${!specs[@]}"; do
  while [ "${#running[@]}" -ge "$jobs" ]; do finish_one; done
  run_spec "${specs[$index]}" >"$logs/$index.log" 2>&1 &
  running[$!]=${specs[$index]}
  log_of[$!]=$logs/$index.log
done
while [ "${#running[@]}" -gt 0 ]; do finish_one; done

echo "webdriver: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
