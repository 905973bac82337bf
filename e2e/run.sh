#!/usr/bin/env bash
# Runs every end-to-end suite (e2e/**/*.spec.ts, but the WebDriver suites of e2e/webdriver/)
# against a fresh stand-in of the service, with the built client (dist/, from `npm run build`)
# served beside it. Builds nothing itself.
# Spec files given as arguments run alone: `bash e2e/run.sh e2e/rail-labels.spec.ts`.
# Suites that import "vitest" run under e2e/vitest.e2e.config.ts; every other spec file runs as
# a script with tsx. The suites find what they need in the environment:
#   TAVLO_STAND_IN_URL   the stand-in's origin (API under /api/v1/development, control under /__control)
#   TAVLO_APP_URL        the built client, served from dist/
#   TAVLO_CHROMIUM       the browser (/usr/bin/chromium)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f dist/index.html ]; then
  echo "e2e: dist/ is missing; run 'npm run build' first." >&2
  exit 1
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Starts a stand-in on a free port; its origin is written to $1 once it listens.
start_stand_in() {
  local url_file=$1
  shift
  # One node process (no npx or tsx wrapper), so stopping it by its id stops the server.
  node --import tsx e2e/stand-in/main.ts --port 0 --url-file "$url_file" "$@" >"$url_file.log" 2>&1 &
  pids+=("$!")
  local pid=$!
  for _ in $(seq 1 300); do
    if [ -s "$url_file" ]; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "e2e: the stand-in did not start:" >&2
  cat "$url_file.log" >&2
  return 1
}

# The stand-in's media files (made once with ffmpeg, then reused).
node --import tsx e2e/stand-in/media-files.ts
start_stand_in "$work/stand-in-url"
start_stand_in "$work/app-url" --static dist
export TAVLO_STAND_IN_URL=$(cat "$work/stand-in-url")
export TAVLO_APP_URL=$(cat "$work/app-url")
export TAVLO_CHROMIUM=${TAVLO_CHROMIUM:-/usr/bin/chromium}
echo "e2e: stand-in at $TAVLO_STAND_IN_URL, built client at $TAVLO_APP_URL"

if [ "$#" -gt 0 ]; then
  specs=("$@")
else
  # The WebDriver suites drive the real program in sessions of their own (e2e/webdriver/run.sh).
  mapfile -t specs < <(find e2e -name '*.spec.ts' -not -path '*/node_modules/*' \
    -not -path 'e2e/webdriver/*' | sort)
fi
vitest_specs=()
script_specs=()
for spec in "${specs[@]}"; do
  if grep -qE "from ['\"]vitest['\"]" "$spec"; then vitest_specs+=("$spec"); else script_specs+=("$spec"); fi
done

# CI shows only the end of a run, so what failed is repeated there.
failed=()
if [ "${#vitest_specs[@]}" -gt 0 ]; then
  npx vitest run --config e2e/vitest.e2e.config.ts "${vitest_specs[@]}" 2>&1 |
    tee "$work/vitest.log" || failed+=("vitest suites")
fi
for spec in "${script_specs[@]}"; do
  echo "e2e: $spec"
  npx tsx "$spec" || failed+=("$spec")
done
if [ "${#failed[@]}" -eq 0 ]; then exit 0; fi
if [[ " ${failed[*]} " == *" vitest suites "* ]]; then
  echo "e2e: the failed Vitest cases, repeated:"
  sed -n '/Failed Tests/,$p' "$work/vitest.log" | head -n 200
fi
echo "e2e: failed: ${failed[*]}" >&2
exit 1
