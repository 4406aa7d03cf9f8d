#!/usr/bin/env python3
"""Loads the example calculation folder with the Python module orvalis and draws its bands and
total DOS with matplotlib, from the numpy arrays the Load gives.

    PYTHONPATH=build/python /usr/bin/python3 docs/python_example.py [FOLDER] [OUT.png]

(or plain python3 after `pip install --no-build-isolation .`). Needs python3-matplotlib.
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import orvalis  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "model-CsCl")
out = sys.argv[2] if len(sys.argv) > 2 else "python_example.png"

load = orvalis.load(folder, emin=-5, emax=5, eres=0.05)
print(load.summary)

fig, (ax_bands, ax_dos) = plt.subplots(
    1, 2, figsize=(9, 5), sharey=True, gridspec_kw={"width_ratios": [3, 1]})

# Bands: energies relative to the VBM, one line per band, not joined across the breaks of the
# path (a jump such as X|M starts a new run of k-points).
runs = np.split(np.arange(load.kpoints.size), load.breaks)
for band in load.bands:
    for run in runs:
        ax_bands.plot(load.kpoints[run], band[run], color="tab:blue", lw=1)
ax_bands.set_xticks(load.distance, load.ticks)
for x in load.distance:
    ax_bands.axvline(x, color="0.7", lw=0.5)
ax_bands.axhline(0, color="0.4", lw=0.5, ls="--")
ax_bands.set_xlim(0, 1)
ax_bands.set_ylim(-5, 5)
ax_bands.set_ylabel("E - E$_{VBM}$ / eV")
ax_bands.set_title(f"{os.path.basename(os.path.normpath(folder))}: band gap {load.band_gap:.3f} eV")

# DOS: the total histogram and one per species, on the Load's energy grid.
ax_dos.plot(load.dos_total, load.energy_grid, color="k", label="total")
for name, curve in zip(load.species, load.dos_species):
    ax_dos.plot(curve, load.energy_grid, label=name)
ax_dos.set_xlabel("DOS")
ax_dos.set_xlim(left=0)
ax_dos.legend(loc="lower right")

fig.tight_layout()
fig.savefig(out, dpi=100)
print("wrote", out)
