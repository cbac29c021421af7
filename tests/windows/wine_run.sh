#!/usr/bin/env bash
# The cross build's test emulator: runs a Windows program under Wine
#   wine_run.sh WINE PROGRAM [ARGUMENTS...]
# and runs it again, at most twice more, only after Wine's own crash at
# process exit: the program's output holds GoogleTest's "[  PASSED  ]" line
# and no "[  FAILED  ]" line, so its tests have passed, yet the process died
# of a signal or Wine reported an unhandled exception ("wine: Unhandled ...").
# With many test processes at once that hits about one run in 500. Any other
# failure ends the run with the program's own status at once, and a repeat
# says so on standard error.
set -uo pipefail
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

passed_then_crashed() {
  local status=$1
  grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out" &&
    { [ "$status" -gt 128 ] || grep -q '^wine: Unhandled ' "$err"; }
}

for attempt in 1 2 3; do
  # Standard output as it comes, for a test that hangs until its time-out.
  "$@" 2>"$err" | tee "$out"
  status=${PIPESTATUS[0]}
  cat "$err" >&2
  if [ "$status" -eq 0 ] || ! passed_then_crashed "$status"; then
    exit "$status"
  fi
  echo "wine_run.sh: Wine crashed at exit (status $status) after the tests passed," \
    "run $attempt of 3" >&2
done
exit "$status"
