#!/usr/bin/env python3
"""Draws the figure of bench_figure with matplotlib (Agg), for comparison (a benchmark, not a
test): 200 bands x 500 k-points beside a DOS of 2,000 bins (total and two species), 8.5 x 5 in
at 100 dpi on screen; one frame of a pan (the energy range moved, the canvas drawn again); and
the figure saved as PNG at 12 x 8 in, 300 dpi and, with --2400, at 2400 dpi.

    /usr/bin/python3 bench/draw_matplotlib.py [--repeat 5] [--2400]

Needs python3-matplotlib; prints the best wall time of each.
"""

import argparse
import io
import math
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

N_BANDS, N_K, N_BINS = 200, 500, 2000


def make_data():
    k = np.linspace(0, 1, N_K)
    bands = []
    for b in range(N_BANDS):
        centre = -25 + 50.0 * b / N_BANDS
        width = 0.5 + (b % 7) * 0.3
        bands.append(centre + width * np.cos(2 * math.pi * k * (1 + b % 4) + b))
    e = -5 + 10.0 * (np.arange(N_BINS) + 0.5) / N_BINS
    v = 1 + 0.8 * np.sin(3 * e) * np.sin(5 * e)
    return k, bands, e, v


def build(data):
    k, bands, e, v = data
    fig = plt.figure(figsize=(8.5, 5), dpi=100)
    gs = fig.add_gridspec(1, 2, width_ratios=[2, 1])
    band = fig.add_subplot(gs[0])
    dos = fig.add_subplot(gs[1])
    for b in bands:
        band.plot(k, b, color="black", lw=1.5)
    for p in (0, 0.3, 0.6, 1):
        band.plot([p, p], [-5, 5], color="grey", lw=1.5)
    band.plot([0, 1], [0, 0], color="black", lw=2)
    band.set_xlim(0, 1)
    band.set_ylim(-5, 5)
    band.grid(True)
    band.set_xticks([0, 0.3, 0.6, 1], [r"$\Gamma$", "X", r"M$\mid$ R", "X"], fontsize=14)
    band.set_xlabel("Wavevector $k$", fontsize=16)
    band.set_ylabel("$E-E_F$ / eV", fontsize=16)
    dos.fill_betweenx(e, v, 0, color="0.7")
    dos.plot(v, e, color="0.6", lw=1.5, label="Total DOS")
    dos.plot(0.6 * v, e, color="red", lw=2, label="Ga")
    dos.plot(0.4 * v, e, color="green", lw=2, label="As")
    dos.plot([-0.5, 2.5], [0, 0], color="black", lw=2)
    dos.set_xlim(-0.0005, 2)
    dos.set_ylim(-5, 5)
    dos.grid(True)
    dos.set_xlabel("Projected DOS", fontsize=16)
    dos.legend(fontsize=18)
    return fig, band


def best(repeat, fn):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times) * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--2400", dest="huge", action="store_true")
    args = ap.parse_args()
    data = make_data()

    def screen():
        fig, _ = build(data)
        fig.canvas.draw()
        plt.close(fig)

    fig, band = build(data)
    fig.canvas.draw()
    shift = [0.0]

    def pan():
        shift[0] = 0 if shift[0] > 1 else shift[0] + 0.02
        band.set_ylim(-5 + shift[0], 5 + shift[0])
        fig.canvas.draw()

    def save(dpi):
        def run():
            f, _ = build(data)
            f.set_size_inches(12, 8)
            f.savefig(io.BytesIO(), format="png", dpi=dpi)
            plt.close(f)

        return run

    print(f"matplotlib {matplotlib.__version__}")
    print(f"screen image 850 x 500: {best(args.repeat, screen):.1f} ms")
    print(f"pan frame 850 x 500: {best(args.repeat, pan):.1f} ms")
    print(f"PNG 12 x 8 in at 300 dpi: {best(args.repeat, save(300)):.1f} ms")
    if args.huge:
        print(f"PNG 12 x 8 in at 2400 dpi: {best(1, save(2400)):.1f} ms")


if __name__ == "__main__":
    main()
