#!/usr/bin/env bash
# Measures how fast a large calculation folder loads: makes a synthetic folder of two PROCAR
# files of about 390 MB each (400 k-points x 300 bands x 40 ions, 9 orbital columns) in a
# scratch folder unless it is there already, runs the analysis benchmarks, then times whole
# Loads through `orvalis-cli info` with /usr/bin/time (wall, CPU, peak memory), each run next to
# the machine's own limit measured right before it on the same files: `wc -l` (every line end
# looked at) and `cat > /dev/null` (the bytes walked once from the page cache). Others may share
# the cores: every measurement is repeated, and the best run and the spread are printed.
#
# usage: scripts/bench-analysis.sh [BUILD_DIR] [FOLDER] [GENERATOR OPTIONS...]
#   (defaults: build, /tmp/orvalis-bench). The options go to make_synthetic_procar.py when it
#   writes the folder, e.g. `--spins 2` for the two spin channels of an ISPIN = 2 run (files
#   twice the size): scripts/bench-analysis.sh build /tmp/orvalis-bench-spin2 --spins 2
# Environment: RUNS (Loads timed, default 7), BENCH_FILTER (a --benchmark_filter, default all),
# BENCH_REPETITIONS (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
folder=${2:-/tmp/orvalis-bench}
shift $(( $# < 2 ? $# : 2 ))
case "$build" in /*) ;; *) build="$root/$build" ;; esac
runs=${RUNS:-7}

if [ ! -f "$folder/PROCAR_DOS" ]; then
  echo "bench-analysis: writing the synthetic folder $folder ..."
  python3 "$root/scripts/make_synthetic_procar.py" "$folder" "$@"
fi
files=("$folder/PROCAR_DOS" "$folder/PROCAR_band")
bytes=$(( $(stat -c %s "${files[0]}") + $(stat -c %s "${files[1]}") ))
echo "bench-analysis: PROCAR_DOS + PROCAR_band = $((bytes / 1000000)) MB"

cmake --build "$build" --target bench_analysis orvalis-cli >/dev/null
ORVALIS_BENCH_FOLDER="$folder" "$build/bench/bench_analysis" --benchmark_min_time=1 \
  --benchmark_repetitions="${BENCH_REPETITIONS:-3}" --benchmark_filter="${BENCH_FILTER:-.}"

# Seconds taken by a command, from /usr/bin/time.
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }

cat "${files[@]}" > /dev/null  # both files in the page cache
log=$(mktemp)
table=$(mktemp)
trap 'rm -f "$log" "$table"' EXIT
for _ in $(seq "$runs"); do
  wc_s=$(seconds wc -l "${files[@]}")
  cat_s=$(seconds cat "${files[@]}")
  /usr/bin/time -f "%e %U %S %M" "$build/src/cli/orvalis-cli" info "$folder" > /dev/null 2> "$log"
  echo "$wc_s $cat_s $(tail -n 1 "$log")" >> "$table"
done
awk -v b="$bytes" -v n="$runs" '
  { wc[NR] = $1; cat[NR] = $2; wall[NR] = $3; cpu[NR] = $4 + $5; rss[NR] = $6 }
  function best(a,   i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
  function worst(a,   i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] > m) m = a[i]; return m }
  function line(name, a) {
    printf "bench-analysis: %-24s best %.2f s (%.2f GB/s), worst %.2f s (%.2f GB/s)\n", name,
      best(a), b / best(a) / 1e9, worst(a), b / worst(a) / 1e9
  }
  END {
    printf "bench-analysis: %d runs, each: wc -l, cat > /dev/null, then orvalis-cli info\n", n
    line("wc -l (limit)", wc)
    line("cat > /dev/null (limit)", cat)
    line("whole Load, wall", wall)
    printf "bench-analysis: %-24s best %.2f s, worst %.2f s (user + system, both threads)\n",
      "whole Load, CPU", best(cpu), worst(cpu)
    printf "bench-analysis: %-24s %.0f MB = %.3f x the two files (largest of the runs)\n",
      "peak memory", worst(rss) / 1024, worst(rss) * 1024 / b
  }' "$table"
echo "bench-analysis: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (other work slows the wall times)"
