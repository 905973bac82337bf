#!/usr/bin/env bash
# Starts a stand-in on a free port (arguments after the first go to e2e/stand-in/main.ts); its
# origin is written to the file named first once it listens, its output beside it (".log").
# One node process (no npx or tsx wrapper), so stopping this script's process stops the server.
set -euo pipefail
cd "$(dirname "$0")/../.."
url_file=$1
shift
exec node --import tsx e2e/stand-in/main.ts --port 0 --url-file "$url_file" "$@" >"$url_file.log" 2>&1
