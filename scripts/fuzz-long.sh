#!/usr/bin/env bash
# Runs every fuzz harness of BUILD_DIR for RUNS executions, one after the other, and prints a
# summary line per harness (executions, seconds, corpus size, findings).
#   scripts/fuzz-long.sh BUILD_DIR [RUNS]
set -uo pipefail
build=$1
runs=${2:-1000000}
here=$(cd "$(dirname "$0")/.." && pwd)
failed=0
summary=()
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  work="$build/fuzz-work/$name"
  start=$(date +%s)
  if bash "$here/scripts/run-fuzzer.sh" "$bin" "$work" -runs="$runs" >/dev/null; then
    result="no findings"
  else
    result="FINDING: see $work/artifacts/ and $work/log"
    failed=1
  fi
  secs=$(( $(date +%s) - start ))
  execs=$(grep -m1 '^stat::number_of_executed_units' "$work/log" | awk '{print $2}')
  corpus=$(ls "$work/corpus" | wc -l)
  summary+=("$(printf '%-22s %9s executions %6ss  corpus %5s  %s' "$name" "${execs:-?}" "$secs" "$corpus" "$result")")
done
printf '%s\n' "${summary[@]}"
exit $failed
