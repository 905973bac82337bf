#!/usr/bin/env bash
# Runs every end-to-end suite (e2e/**/*.spec.ts, but the WebDriver suites of e2e/webdriver/)
# with the built client (dist/, from `npm run build`) served beside a stand-in of the service.
# Builds nothing itself.
# Spec files given as arguments run alone: `bash e2e/run.sh e2e/rail-labels.spec.ts`; one given
# as SPEC@CLOCK@ZONE runs at that pinned local time and zone (e2e/support/test-clock.sh).
# With TAVLO_TEST_COUNTS set, the tests passed and failed are added to that file as "P F".
# Spec files run several at once (E2E_JOBS, by default half the cores, at least 2, more when
# `make test` hands the stage more cores, two a file), each against a fresh stand-in of its own, so no file
# sees what another left behind.
# Suites that import "vitest" run under e2e/vitest.e2e.config.ts; every other test file runs as
# a script with tsx. The suites find what they need in the environment:
#   TAVLO_STAND_IN_URL   the stand-in's origin (API under /api/v1/development, control under /__control)
#   TAVLO_APP_URL        the built client, served from dist/
#   TAVLO_CHROMIUM       the browser (/usr/bin/chromium)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/test-counts.sh

if [ ! -f dist/index.html ]; then
  echo "e2e: dist/ is missing; run 'npm run build' first." >&2
  exit 1
fi

work=$(mktemp -d)
pids=()
source e2e/support/test-clock.sh
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  if declare -F forget_clock_files >/dev/null; then forget_clock_files; fi
}
trap cleanup EXIT INT TERM

# The stand-in's media files (made once with ffmpeg, then reused), and the test pages'
# dependencies, prepared before several test files serve those pages at once; one runner at a
# time (`make test` runs two side by side), the second finding both ready.
(
  flock 8
  node --import tsx e2e/stand-in/media-files.ts
  node --import tsx e2e/support/prepare-test-pages.ts
) 8>node_modules/.tavlo-e2e-prepare.lock
# One server for the built client serves every spec: it only hands out dist/.
bash e2e/stand-in/start.sh "$work/app-url" --static dist &
pids+=("$!")
for _ in $(seq 1 300); do [ -s "$work/app-url" ] && break; sleep 0.1; done
if [ ! -s "$work/app-url" ]; then
  echo "e2e: the built client's server did not start:" >&2
  cat "$work/app-url.log" >&2 || true
  exit 1
fi
export TAVLO_APP_URL=$(cat "$work/app-url")
export TAVLO_CHROMIUM=${TAVLO_CHROMIUM:-/usr/bin/chromium}

if [ "$#" -gt 0 ]; then
  specs=("$@")
else
  # The WebDriver suites drive the real program in sessions of their own (e2e/webdriver/run.sh).
  # Largest files first, so a long one does not start last and hold the run up alone.
  mapfile -t specs < <(find e2e -name '*.spec.ts' -not -path '*/node_modules/*' \
    -not -path 'e2e/webdriver/*' -printf '%s %p\n' | sort -rn | cut -d' ' -f2)
fi

cores=$(nproc)
jobs=${E2E_JOBS:-$((cores / 2 > 2 ? cores / 2 : 2))}
echo "e2e: ${#specs[@]} test files, $jobs at a time, built client at $TAVLO_APP_URL"
mkdir -p "$work/logs"
export E2E_LOGS="$work/logs"
# Under `make test` the stage's share of the cores may grow while it runs
# (TAVLO_STAGE_SHARE_FILE holds it, in cores; a file counts two): read again before each file
# starts.
files_at_once() {
  local share=''
  if [ -n "${TAVLO_STAGE_SHARE_FILE:-}" ]; then read -r share <"$TAVLO_STAGE_SHARE_FILE" || true; fi
  if [[ $share =~ ^[1-9][0-9]*$ ]] && [ $((share / 2)) -gt "$jobs" ]; then
    echo $((share / 2))
  else
    echo "$jobs"
  fi
}
declare -A running=()
# Waits for one of the files running to end (not the built client's server).
finish_one() {
  local pid
  wait -n -p pid "${!running[@]}" || true
  unset "running[$pid]"
}
for spec in "${specs[@]}"; do
  while [ "${#running[@]}" -ge "$(files_at_once)" ]; do finish_one; done
  bash e2e/run-spec.sh "$spec" &
  running[$!]=1
  pids+=("$!")
done
while [ "${#running[@]}" -gt 0 ]; do finish_one; done

# Tests passed and failed over every file; a file that left no counts failed as a whole.
passed=0
failed_tests=0
while read -r p f; do
  passed=$((passed + p))
  failed_tests=$((failed_tests + f))
done < <(cat "$work/logs"/*.counts 2>/dev/null)
uncounted=$((${#specs[@]} - $(find "$work/logs" -name '*.counts' | wc -l)))
failed_tests=$((failed_tests + (uncounted > 0 ? uncounted : 0)))
report_counts "$passed" "$failed_tests"

# CI shows only the end of a run, so what failed is repeated there.
mapfile -t failed < <(find "$work/logs" -name '*.failed' -printf '%f\n' | sed 's/\.failed$//' | sort)
if [ "${#failed[@]}" -eq 0 ]; then
  echo "e2e: all ${#specs[@]} test files passed ($passed tests)."
  exit 0
fi
for name in "${failed[@]}"; do
  echo "e2e: what failed in $(cat "$work/logs/$name.failed"), repeated:"
  if grep -q 'Failed Tests' "$work/logs/$name.log"; then
    sed -n '/Failed Tests/,$p' "$work/logs/$name.log" | head -n 120
  else
    tail -n 60 "$work/logs/$name.log"
  fi
done
echo "e2e: $passed tests passed, $failed_tests failed" >&2
for name in "${failed[@]}"; do echo "e2e: failed: $(cat "$work/logs/$name.failed")" >&2; done
exit 1
