# Test case counts read from the suites' own summaries, for the runners' closing lines.
# Sourced; each function prints "PASSED FAILED".

# Vitest's summary line, "Tests  1 failed | 4 passed (5)"; "0 0" when the run printed none.
vitest_counts() {
  local line passed=0 failed=0
  line=$(sed -E 's/\x1b\[[0-9;]*[A-Za-z]//g' "$1" | grep -E '^ *Tests +[0-9a-z]' | tail -n 1 || true)
  if [[ $line =~ ([0-9]+)\ passed ]]; then passed=${BASH_REMATCH[1]}; fi
  if [[ $line =~ ([0-9]+)\ failed ]]; then failed=${BASH_REMATCH[1]}; fi
  echo "$passed $failed"
}

# CTest's summary line, "95% tests passed, 3 tests failed out of 60"; "0 0" when there is none.
ctest_counts() {
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 || true)
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    echo "$((BASH_REMATCH[2] - BASH_REMATCH[1])) ${BASH_REMATCH[1]}"
  else
    echo "0 0"
  fi
}

# The counts of a test file run as a whole: a failed run counts at least one failure, even when
# it failed before its summary (or has none: a tsx script counts as one test).
file_counts() {
  local status=$1 passed=$2 failed=$3
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  if [ "$status" -eq 0 ] && [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then passed=1; fi
  echo "$passed $failed"
}

# Adds "PASSED FAILED" to the file named by TAVLO_TEST_COUNTS, when the caller asked for counts.
report_counts() {
  if [ -n "${TAVLO_TEST_COUNTS:-}" ]; then echo "$1 $2" >>"$TAVLO_TEST_COUNTS"; fi
}
