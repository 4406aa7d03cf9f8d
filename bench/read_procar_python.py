#!/usr/bin/env python3
"""Measures orvalis.read_procar next to pymatgen's Procar on the same generated PROCAR files, in
one Python process (a benchmark, not a test).

    PYTHONPATH=build/python /usr/bin/python3 bench/read_procar_python.py \
        [--kpoints 200] [--bands 200] [--ions 40] [--spins 1] [--repeat 3] [--folder DIR]

Writes a synthetic calculation folder with scripts/make_synthetic_procar.py (into a temporary
folder under /tmp, removed afterwards, unless --folder names one to reuse), then reads its
PROCAR_band and PROCAR_DOS with each reader and prints the best wall time of each, and the Load
of the whole folder with orvalis.load for comparison. pymatgen (python3-pymatgen) is optional;
without it only Orvalis' figures are printed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

import orvalis

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "scripts", "make_synthetic_procar.py")


def best_time(repeat, call):
    best, result = float("inf"), None
    for _ in range(repeat):
        start = time.perf_counter()
        result = call()
        best = min(best, time.perf_counter() - start)
    return best, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--kpoints", type=int, default=200)
    parser.add_argument("--bands", type=int, default=200)
    parser.add_argument("--ions", type=int, default=40)
    parser.add_argument("--spins", type=int, default=1)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--folder", help="a generated folder to reuse (kept)")
    args = parser.parse_args()

    scratch = None
    folder = args.folder
    if not folder or not os.path.isdir(folder):
        if not folder:
            scratch = tempfile.mkdtemp(prefix="orvalis-bench-")
            folder = os.path.join(scratch, "run")
        subprocess.run([sys.executable, GENERATOR, folder, "--kpoints", str(args.kpoints),
                        "--bands", str(args.bands), "--ions", str(args.ions),
                        "--spins", str(args.spins)], check=True)
    try:
        files = [os.path.join(folder, name) for name in ("PROCAR_band", "PROCAR_DOS")]
        size = sum(os.path.getsize(f) for f in files) / 1e6
        print(f"orvalis {orvalis.__version__}, numpy {np.__version__}, "
              f"Python {sys.version.split()[0]}")
        print(f"{folder}: PROCAR_band + PROCAR_DOS, {size:.1f} MB together")

        ours, procars = best_time(args.repeat, lambda: [orvalis.read_procar(f) for f in files])
        shape = procars[0].channels[0].shape
        print(f"orvalis.read_procar  {ours:8.3f} s  (best of {args.repeat}; "
              f"{size / ours:.0f} MB/s; bands, k-points, ions, orbitals = {shape}, "
              f"{procars[0].spins} channel(s))")
        whole, _ = best_time(args.repeat, lambda: orvalis.load(folder))
        print(f"orvalis.load         {whole:8.3f} s  (best of {args.repeat}; both files on two "
              "threads, histograms and weights)")

        try:
            from pymatgen.io.vasp.outputs import Procar
            import pymatgen.core
        except ImportError:
            print("pymatgen is not installed (python3-pymatgen): no comparison")
            return
        theirs, parsed = best_time(1, lambda: [Procar(f) for f in files])
        print(f"pymatgen Procar      {theirs:8.3f} s  (pymatgen {pymatgen.core.__version__}, "
              f"one run; {size / theirs:.1f} MB/s)")
        print(f"ratio                {theirs / ours:8.1f} x")
        # The same file read by both: the same k-point weights and shapes (pymatgen keeps
        # (k-points, bands, ions, orbitals) per spin).
        for ours_p, theirs_p in zip(procars, parsed):
            c = ours_p.channels[0]
            data = next(iter(theirs_p.data.values()))
            assert data.shape == (c.shape[1], c.shape[0], c.shape[2], c.shape[3]), data.shape
            assert np.array_equal(theirs_p.weights, c.weights)
        print("check: both readers give the same shapes and k-point weights")
    finally:
        if scratch:
            shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
