#!/usr/bin/env bash
# The program as the WebDriver server starts it (its "binary"): the same built program, its
# process id written to $TAVLO_PROGRAM_PID_FILE and everything it prints kept in
# $TAVLO_PROGRAM_OUTPUT, so a spec can tell that it still runs and what it said.
set -eu
echo "$$" >"$TAVLO_PROGRAM_PID_FILE"
exec "$TAVLO_PROGRAM" "$@" >>"$TAVLO_PROGRAM_OUTPUT" 2>&1
