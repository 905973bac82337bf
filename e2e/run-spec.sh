#!/usr/bin/env bash
# Runs one end-to-end test file against a fresh stand-in of its own (called by e2e/run.sh, which
# sets TAVLO_APP_URL, TAVLO_CHROMIUM and E2E_LOGS), at the suites' pinned clock and time zone
# (e2e/support/test-clock.sh), or at the ones given after it: SPEC@CLOCK@ZONE. Its output is
# printed whole when it ends, so files running side by side do not interleave; it leaves
# "<name>.counts" (tests passed and failed) in E2E_LOGS, and on a failure "<name>.failed".
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/test-counts.sh
unit=$1
spec=${unit%%@*}
label=$spec
name=${spec//\//_}
name=${name%.spec.ts}
if [ "$unit" != "$spec" ]; then
  combination=${unit#*@}
  export TAVLO_TEST_CLOCK=${combination%%@*} TAVLO_TEST_TZ=${combination#*@}
  label="$spec at $TAVLO_TEST_CLOCK $TAVLO_TEST_TZ"
  # The same file at several times keeps a log of its own for each.
  name="$name@${TAVLO_TEST_CLOCK//:/}@${TAVLO_TEST_TZ//\//-}"
fi
log="$E2E_LOGS/$name.log"
scratch=$(mktemp -d)
SECONDS=0
source e2e/support/test-clock.sh
if ! pin_test_clock >"$log" 2>&1; then
  cat "$log"
  echo "$label" >"$E2E_LOGS/$name.failed"
  echo "0 1" >"$E2E_LOGS/$name.counts"
  exit 0
fi

# The stand-in is a plain Node server: libfaketime moves its whole clock, the one its HTTP
# headers are stamped with included, where the test process's own Date would not.
stand_in_clock=()
if [ -n "${FAKETIME:-}" ]; then
  stand_in_clock=(env -u NODE_OPTIONS LD_PRELOAD="$TAVLO_FAKETIME_LIBRARY")
fi
"${stand_in_clock[@]}" bash e2e/stand-in/start.sh "$scratch/stand-in-url" &
stand_in=$!
for _ in $(seq 1 600); do
  [ -s "$scratch/stand-in-url" ] && break
  kill -0 "$stand_in" 2>/dev/null || break
  sleep 0.1
done
# A file that hangs (a browser that never closes, a handle that keeps the runner alive) fails
# on its own instead of holding the whole run up.
file_limit=${E2E_FILE_TIMEOUT:-1200}
time_limit=(timeout --kill-after=30 "$file_limit")
if [ -s "$scratch/stand-in-url" ]; then
  export TAVLO_STAND_IN_URL=$(cat "$scratch/stand-in-url")
  if grep -qE "from ['\"]vitest['\"]" "$spec"; then
    "${time_limit[@]}" node_modules/.bin/vitest run --config e2e/vitest.e2e.config.ts "$spec" >"$log" 2>&1
    status=$?
    counts=$(vitest_counts "$log")
  else
    "${time_limit[@]}" node_modules/.bin/tsx "$spec" >"$log" 2>&1
    status=$?
    counts="0 0"
  fi
else
  { echo "the stand-in did not start:"; cat "$scratch/stand-in-url.log"; } >"$log" 2>&1
  status=1
  counts="0 0"
fi
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "e2e: $label did not end within $file_limit s and was stopped" >>"$log"
fi
kill "$stand_in" 2>/dev/null
wait "$stand_in" 2>/dev/null

# shellcheck disable=SC2086 # two numbers
file_counts "$status" $counts >"$E2E_LOGS/$name.counts"
verdict=passed
if [ "$status" -ne 0 ]; then
  verdict=FAILED
  echo "$label" >"$E2E_LOGS/$name.failed"
fi
# One writer at a time on the shared output.
{
  flock 9
  echo "e2e: ── $label: $verdict in $SECONDS s"
  cat "$log"
} 9>"$E2E_LOGS/.print-lock"
rm -rf "$scratch"
exit 0
