#!/usr/bin/env bash
# Measures how fast a large calculation folder loads: makes a synthetic folder of two PROCAR
# files of about 390 MB each (400 k-points x 300 bands x 40 ions, 9 orbital columns) in a
# scratch folder unless it is there already, runs the analysis benchmarks, then times a whole
# Load through `orvalis-cli info` with /usr/bin/time for its peak memory.
#
# usage: scripts/bench-analysis.sh [BUILD_DIR] [FOLDER] [GENERATOR OPTIONS...]
#   (defaults: build, /tmp/orvalis-bench). The options go to make_synthetic_procar.py when it
#   writes the folder, e.g. `--spins 2` for the two spin channels of an ISPIN = 2 run (files
#   twice the size): scripts/bench-analysis.sh build /tmp/orvalis-bench-spin2 --spins 2
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
folder=${2:-/tmp/orvalis-bench}
shift $(( $# < 2 ? $# : 2 ))
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -f "$folder/PROCAR_DOS" ]; then
  echo "bench-analysis: writing the synthetic folder $folder ..."
  python3 "$root/scripts/make_synthetic_procar.py" "$folder" "$@"
fi
bytes=$(( $(stat -c %s "$folder/PROCAR_DOS") + $(stat -c %s "$folder/PROCAR_band") ))
echo "bench-analysis: PROCAR_DOS + PROCAR_band = $((bytes / 1000000)) MB"

cmake --build "$build" --target bench_analysis orvalis-cli >/dev/null
ORVALIS_BENCH_FOLDER="$folder" "$build/bench/bench_analysis" --benchmark_min_time=1

cat "$folder/PROCAR_DOS" "$folder/PROCAR_band" > /dev/null  # both files in the page cache
log=$(mktemp)
/usr/bin/time -v "$build/src/cli/orvalis-cli" info "$folder" > /dev/null 2> "$log"
wall=$(grep 'Elapsed (wall clock)' "$log" | awk '{print $NF}')
user=$(grep 'User time' "$log" | awk '{print $NF}')
sys=$(grep 'System time' "$log" | awk '{print $NF}')
rss=$(grep 'Maximum resident set size' "$log" | awk '{print $NF}')
rm -f "$log"
echo "bench-analysis: whole Load (orvalis-cli info): wall $wall, user $user s, system $sys s"
awk -v r="$rss" -v b="$bytes" 'BEGIN { printf "bench-analysis: peak memory %.0f MB = %.2f x the two files\n", r / 1024, r * 1024 / b }'
echo "bench-analysis: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (other work slows the wall times)"
