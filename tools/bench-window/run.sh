#!/usr/bin/env bash
# The real-window benchmark (main.ts) in a network of its own where the system allows one, so its
# stand-ins have the service's default port to themselves beside whatever else runs here.
#   tools/bench-window/run.sh [main.ts's options]
set -euo pipefail
cd "$(dirname "$0")/../.."
main=(node --import tsx tools/bench-window/main.ts "$@")
if [ "$(id -u)" = 0 ]; then netns=(unshare --net); else netns=(unshare --net --map-root-user); fi
if "${netns[@]}" true 2>/dev/null; then
  exec "${netns[@]}" bash -c 'ip link set lo up && exec "$@"' bench "${main[@]}"
fi
exec "${main[@]}"
