#!/usr/bin/env bash
# Measures how fast vasprun.xml is read: makes a synthetic projected, spin-polarised vasprun.xml
# of about 300 MB in VASP's layout (and its .gz) in a scratch folder unless they are there, runs
# the reader benchmarks, then times single reads with /usr/bin/time (wall, CPU, peak memory),
# each next to the machine's own limit measured right before it on the same file: `wc -l` for
# the plain file and `zcat > /dev/null` for the gzipped one. Others may share the cores: every
# measurement is repeated, and the best run and the spread are printed.
#
# usage: scripts/bench-vasprun.sh [BUILD_DIR] [FOLDER] [GENERATOR OPTIONS...]
#   (defaults: build, /tmp/orvalis-bench-vasprun); the options go to make_synthetic_vasprun.py.
# Environment: RUNS (reads timed, default 5), BENCH_FILTER (a --benchmark_filter, default all),
# PYMATGEN=1 also times pymatgen's Vasprun(parse_projected_eigen=True) once on the same file
# (minutes and gigabytes: the free memory is checked first).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
folder=${2:-/tmp/orvalis-bench-vasprun}
shift $(( $# < 2 ? $# : 2 ))
case "$build" in /*) ;; *) build="$root/$build" ;; esac
runs=${RUNS:-5}
python=/usr/bin/python3
[ -x "$python" ] || python=python3
file="$folder/vasprun.xml"

mkdir -p "$folder"
if [ ! -f "$file" ]; then
  echo "bench-vasprun: writing $file ..."
  "$python" "$root/scripts/make_synthetic_vasprun.py" "$file" "$@"
fi
if [ ! -f "$file.gz" ]; then
  echo "bench-vasprun: writing $file.gz ..."
  gzip -6 -k -c "$file" > "$file.gz"
fi
bytes=$(stat -c %s "$file")
echo "bench-vasprun: vasprun.xml = $((bytes / 1000000)) MB, vasprun.xml.gz = $(( $(stat -c %s "$file.gz") / 1000000 )) MB"

cmake --build "$build" --target bench_vasp_readers >/dev/null
bench="$build/bench/bench_vasp_readers"
ORVALIS_BENCH_VASPRUN="$file" "$bench" --benchmark_min_time=1 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_filter="${BENCH_FILTER:-.}"

cat "$file" "$file.gz" > /dev/null  # both in the page cache
table=$(mktemp)
log=$(mktemp)
trap 'rm -f "$table" "$log"' EXIT
# "wall user+system maxrss_kb" of a command.
measure() { /usr/bin/time -f "%e %U %S %M" "$@" 2> "$log" > /dev/null; tail -n 1 "$log" | awk '{print $1, $2 + $3, $4}'; }
for _ in $(seq "$runs"); do
  echo "$(measure wc -l "$file") $(measure "$bench" --read "$file") $(measure "$bench" --read "$file" --projections) $(measure sh -c "zcat '$file.gz' > /dev/null") $(measure "$bench" --read "$file.gz")" >> "$table"
done
awk -v b="$bytes" -v n="$runs" '
  function best(c,   i, m) { m = v[1, c]; for (i = 2; i <= n; i++) if (v[i, c] < m) m = v[i, c]; return m }
  function worst(c,   i, m) { m = v[1, c]; for (i = 2; i <= n; i++) if (v[i, c] > m) m = v[i, c]; return m }
  function line(name, c) {
    printf "bench-vasprun: %-34s wall best %.2f s (%.2f GB/s), worst %.2f s; CPU best %.2f s; peak %.0f MB (%.3f x the file)\n",
      name, best(c), b / best(c) / 1e9, worst(c), best(c + 1), worst(c + 2) / 1024, worst(c + 2) * 1024 / b
  }
  { for (c = 1; c <= NF; c++) v[NR, c] = $c }
  END {
    printf "bench-vasprun: %d runs of each, in turn\n", n
    line("wc -l (limit)", 1)
    line("read as the Load does", 4)
    line("read keeping every projection", 7)
    line("zcat > /dev/null (limit of .gz)", 10)
    line("read of vasprun.xml.gz", 13)
    printf "bench-vasprun: the Load read takes %.2f x the time of wc -l, the read keeping every projection %.2f x; the .gz read %.2f x that of zcat\n",
      best(4) / best(1), best(7) / best(1), best(13) / best(10)
  }' "$table"
echo "bench-vasprun: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (other work slows the wall times)"

if [ "${PYMATGEN:-0}" = 1 ]; then
  free_gb=$(awk '/MemAvailable/ {printf "%d", $2 / 1048576}' /proc/meminfo)
  if [ "$free_gb" -lt 8 ]; then
    echo "bench-vasprun: pymatgen skipped: only $free_gb GB of memory free (it needs about 10 times the file)"
  else
    echo "bench-vasprun: pymatgen's Vasprun(parse_projected_eigen=True), once ..."
    /usr/bin/time -f "bench-vasprun: pymatgen: wall %e s, CPU %U s + %S s, peak %M KB" "$python" -W ignore -c "
import sys
from pymatgen.io.vasp import Vasprun
v = Vasprun(sys.argv[1], parse_projected_eigen=True)
print('pymatgen read', len(v.eigenvalues), 'spins,', len(v.actual_kpoints), 'k-points')" "$file"
  fi
fi
