#!/usr/bin/env bash
# The stand-in service on the client's default address (http://localhost:8090) in demo mode:
# seeded data, and every desktop pairing is approved by itself after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/../.."
node --import tsx e2e/stand-in/media-files.ts
exec node --import tsx e2e/stand-in/main.ts --port 8090 --demo "$@"
