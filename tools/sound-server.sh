# A PulseAudio server with one null sink, private to a sandbox, so the program's real playback
# path runs in tests. Sourced by run-isolated.sh:
#   start_sound_server RUNTIME_DIR  starts it on RUNTIME_DIR/pulse/native and exports PULSE_SERVER
#                                   and TAVLO_TEST_SOUND_SERVER for what runs afterwards;
#   stop_sound_server               ends it (harmless when none runs).
# Where no server can start the run goes on without one and the tests that play sound skip;
# under CI, or with TAVLO_SOUND_SERVER=required, that is an error instead.

# Generous: a loaded two-core machine may take a while to start the daemon.
sound_server_start_seconds=30
# The ringtone's own format, so the server passes its samples through without resampling.
sound_server_sink_format="rate=24000 channels=1 format=s16le"
sound_server_pid=""

sound_server_required() {
  [ "${TAVLO_SOUND_SERVER:-}" = required ] && return 0
  case "${CI:-}" in "" | false | 0) return 1 ;; *) return 0 ;; esac
}

# Says why there is no server; fails only where a server is required.
sound_server_missing() {
  local why=$1 log=$2
  if sound_server_required; then
    echo "The sound server did not start: $why" >&2
    [ -s "$log" ] && sed 's/^/  pulseaudio: /' "$log" >&2
    return 1
  fi
  echo "No sound server ($why): the tests that play sound will skip." >&2
  return 0
}

start_sound_server() {
  local dir="$1/pulse"
  local socket="$dir/native" log="$dir/server.log" script="$dir/server.pa"
  mkdir -p "$dir"
  chmod 700 "$dir"
  # No client may start a server of its own here, with the machine's real sound devices.
  # Samples go over the socket, not shared memory: the server's shared-memory import can abort
  # it when one client records a sink while another plays into it (seen about once in twenty
  # runs of the ringtone tests).
  printf 'autospawn = no\nenable-shm = no\nenable-memfd = no\n' >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf"

  command -v pulseaudio >/dev/null || { sound_server_missing "pulseaudio is not installed" "$log"; return; }
  command -v pactl >/dev/null || { sound_server_missing "pactl is not installed" "$log"; return; }

  # The sink before the socket: once the socket answers, the sink is there. The directory is
  # the sandbox's own (mode 700), so the socket needs no cookie.
  cat >"$script" <<EOT
load-module module-null-sink sink_name=tavlo_null $sound_server_sink_format
load-module module-native-protocol-unix socket="$socket" auth-anonymous=1
set-default-sink tavlo_null
EOT
  # -n -F: only this script, none of the machine's own configuration. As root the daemon warns
  # that it is meant for a user session, and runs all the same.
  pulseaudio --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disallow-exit \
    --disable-shm=yes --realtime=no --high-priority=no --log-target=stderr -n -F "$script" \
    </dev/null >"$log" 2>&1 &
  sound_server_pid=$!

  local deadline=$((SECONDS + sound_server_start_seconds))
  until pactl --server="unix:$socket" info >/dev/null 2>&1; do
    if ! kill -0 "$sound_server_pid" 2>/dev/null; then
      wait "$sound_server_pid" 2>/dev/null || true
      sound_server_pid=""
      sound_server_missing "pulseaudio exited" "$log"
      return
    fi
    if ((SECONDS >= deadline)); then
      stop_sound_server
      sound_server_missing "no answer on $socket within ${sound_server_start_seconds}s" "$log"
      return
    fi
    sleep 0.1
  done
  export PULSE_SERVER="unix:$socket"
  export TAVLO_TEST_SOUND_SERVER=1
}

stop_sound_server() {
  [ -n "$sound_server_pid" ] || return 0
  kill "$sound_server_pid" 2>/dev/null || true
  wait "$sound_server_pid" 2>/dev/null || true
  sound_server_pid=""
}
