# The end-to-end suites' wall clock and time zone, sourced by the runners.
#
# A spec file and everything it starts (the stand-in, the browser, the real program) run with
# their wall clock shifted by one offset (time flows as usual from there), so the day and hour a
# test sees never depend on when or where the suite runs. Node processes take the offset from
# e2e/support/shift-node-clock.mjs; the browser and the real program from libfaketime in relative
# mode, preloaded by their launchers (e2e/support/shifted-clock.ts).
#   TAVLO_TEST_CLOCK  local time in TAVLO_TEST_TZ at which each spec file starts,
#                     "YYYY-MM-DDTHH:MM:SS" (default 2026-12-15T12:00:00); "real" leaves it alone
#   TAVLO_TEST_TZ     the time zone of every process of the suite (default Asia/Tashkent)

# The plain library, not its MT variant: that one blocks and restores every signal around each
# clock read (two system calls a read, some 4 µs), and a browser or the program reads the clock
# millions of times. The offset is a constant, so threads reading it at once need no lock.
export TAVLO_FAKETIME_LIBRARY=${TAVLO_FAKETIME_LIBRARY:-/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1}

# Exports TZ, and FAKETIME with NODE_OPTIONS, for the commands started after it. Called once per
# spec file, just before it starts, so each file begins at the pinned time.
pin_test_clock() {
  export TZ=${TAVLO_TEST_TZ:-Asia/Tashkent}
  local target=${TAVLO_TEST_CLOCK:-2026-12-15T12:00:00}
  if [ "$target" = real ]; then
    return 0
  fi
  if [ ! -f "$TAVLO_FAKETIME_LIBRARY" ]; then
    echo "test clock: $TAVLO_FAKETIME_LIBRARY is missing (Debian package libfaketime)." >&2
    return 1
  fi
  local target_seconds
  if ! target_seconds=$(date -d "${target/T/ }" +%s); then
    echo "test clock: cannot read TAVLO_TEST_CLOCK=$target" >&2
    return 1
  fi
  # libfaketime's relative form; the monotonic clock moves by the same constant, which nothing
  # can tell from a real one.
  export FAKETIME=$(printf '%+d' $((target_seconds - $(date +%s))))
  local shifted
  shifted=$(realpath "$(dirname "${BASH_SOURCE[0]}")/shift-node-clock.mjs")
  export NODE_OPTIONS="--import=$shifted${NODE_OPTIONS:+ $NODE_OPTIONS}"
}

# libfaketime's first process in a tree makes a semaphore and a shared page in /dev/shm, named by
# its process id, and nothing removes them: a runner removes those whose maker has ended. One
# still in use stays usable by the processes that have it open.
forget_clock_files() {
  local file maker
  for file in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
    [ -e "$file" ] || continue
    maker=${file##*_}
    if [[ $maker =~ ^[0-9]+$ ]] && ! kill -0 "$maker" 2>/dev/null; then rm -f "$file"; fi
  done
}
