#!/usr/bin/env bash
# Runs a command as the real program would run on a desktop, but sealed off: a virtual X server,
# a private D-Bus session with an unlocked keyring, a sound server with a null sink, and a
# throwaway home and runtime directory.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/sound-server.sh"

sandbox=$(mktemp -d -t tavlo-isolated.XXXXXX)
trap 'stop_sound_server; rm -rf "$sandbox"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$sandbox/home" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"

export HOME="$sandbox/home"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export XDG_DATA_HOME="$sandbox/home/.local/share"
export XDG_CONFIG_HOME="$sandbox/home/.config"
export XDG_CACHE_HOME="$sandbox/home/.cache"
export NO_AT_BRIDGE=1

start_sound_server "$XDG_RUNTIME_DIR"

# Not exec'd: the sound server is stopped and the sandbox removed once the command ends.
# A random first display number: two runs starting at once must not race for the same server.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1920x1080x24" \
  dbus-run-session -- bash -c '
    # Any non-empty password: an empty one leaves no default collection.
    echo -n "tavlo-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' isolated "$@"
