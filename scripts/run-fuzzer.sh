#!/usr/bin/env bash
# Runs one libFuzzer harness of fuzz/ on its seed corpus.
#   scripts/run-fuzzer.sh BINARY WORK_DIR [libFuzzer options...]
# Seeds: fuzz/corpus/NAME (NAME = binary name without "fuzz_") and fuzz/regressions/NAME
# (inputs that once failed; they are run first, so a regression shows at once). New inputs
# the fuzzer finds go to WORK_DIR/corpus, a failing input to WORK_DIR/artifacts, and the
# run's statistics (executions, corpus size) to the end of WORK_DIR/log.
# Exits non-zero when the harness finds a crash, a leak, undefined behaviour or a violated
# property.
set -euo pipefail
bin=$1
work=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
name=$(basename "$bin")
name=${name#fuzz_}
mkdir -p "$work/corpus" "$work/artifacts"
dirs=("$work/corpus" "$here/fuzz/corpus/$name")
[ -d "$here/fuzz/regressions/$name" ] && dirs+=("$here/fuzz/regressions/$name")
set +e
"$bin" -artifact_prefix="$work/artifacts/" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$@" "${dirs[@]}" >"$work/log" 2>&1
rc=$?
set -e
if [ $rc -ne 0 ]; then
  tail -n 60 "$work/log"
  echo "run-fuzzer: $name failed (exit $rc); the failing input is in $work/artifacts/;"
  echo "run-fuzzer: reproduce with: $bin $work/artifacts/<file>"
  exit $rc
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|INFO: seed corpus)' "$work/log" || true
echo "run-fuzzer: $name: no findings"
