#!/usr/bin/env bash
# Runs one end-to-end test file against a fresh stand-in of its own (called by e2e/run.sh, which
# sets TAVLO_APP_URL, TAVLO_CHROMIUM and E2E_LOGS), at the suites' pinned clock and time zone
# (e2e/support/test-clock.sh). Its output is printed whole when it ends, so
# files running side by side do not interleave; a failure leaves "<name>.failed" in E2E_LOGS.
set -uo pipefail
cd "$(dirname "$0")/.."
spec=$1
name=${spec//\//_}
name=${name%.spec.ts}
log="$E2E_LOGS/$name.log"
scratch=$(mktemp -d)
SECONDS=0
source e2e/support/test-clock.sh
if ! pin_test_clock >"$log" 2>&1; then
  cat "$log"
  touch "$E2E_LOGS/$name.failed"
  exit 0
fi

bash e2e/stand-in/start.sh "$scratch/stand-in-url" &
stand_in=$!
for _ in $(seq 1 600); do
  [ -s "$scratch/stand-in-url" ] && break
  kill -0 "$stand_in" 2>/dev/null || break
  sleep 0.1
done
if [ -s "$scratch/stand-in-url" ]; then
  export TAVLO_STAND_IN_URL=$(cat "$scratch/stand-in-url")
  # Each file prepares its own test pages' dependencies: Vite servers sharing one cache race.
  export TAVLO_E2E_CACHE_KEY=$name
  if grep -qE "from ['\"]vitest['\"]" "$spec"; then
    npx vitest run --config e2e/vitest.e2e.config.ts "$spec" >"$log" 2>&1
  else
    npx tsx "$spec" >"$log" 2>&1
  fi
  status=$?
else
  { echo "the stand-in did not start:"; cat "$scratch/stand-in-url.log"; } >"$log" 2>&1
  status=1
fi
kill "$stand_in" 2>/dev/null
wait "$stand_in" 2>/dev/null

verdict=passed
if [ "$status" -ne 0 ]; then
  verdict=FAILED
  touch "$E2E_LOGS/$name.failed"
fi
# One writer at a time on the shared output.
{
  flock 9
  echo "e2e: ── $spec: $verdict in $SECONDS s"
  cat "$log"
} 9>"$E2E_LOGS/.print-lock"
rm -rf "$scratch"
exit 0
