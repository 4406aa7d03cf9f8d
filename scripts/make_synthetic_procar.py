#!/usr/bin/env python3
"""Writes a large synthetic calculation folder for measuring how fast Orvalis loads.

PROCAR_band and PROCAR_DOS are written in VASP's exact PROCAR layout with LORBIT = 11 columns
(s py pz px dxy dyz dz2 dxz x2-y2): the header, one block per k-point whose line writes the
coordinates in fields of 11 characters (so negative coordinates touch the previous number, as
VASP writes them), one block per band with its column header, one row per ion and the total
row. The numbers are random, not physics. CONTCAR (two species), KPOINTS and POINTS.json (four
segments in the layout of Orvalis's KPOINTS writer) complete the folder.

Usage:
    make_synthetic_procar.py FOLDER [--kpoints 400] [--bands 300] [--ions 40] [--seed 1]

The defaults give two files of about 330 MB each. Write them to a scratch folder such as /tmp,
never into the repository.
"""

import os
import random
import sys

COLUMNS = ["s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"]


def parse(argv):
    opts = {"--kpoints": 400, "--bands": 300, "--ions": 40, "--seed": 1}
    if len(argv) < 2 or argv[1].startswith("--"):
        raise SystemExit(__doc__)
    folder = argv[1]
    rest = argv[2:]
    if len(rest) % 2:
        raise SystemExit(__doc__)
    for name, value in zip(rest[::2], rest[1::2]):
        if name not in opts:
            raise SystemExit(__doc__)
        opts[name] = int(value)
    if opts["--kpoints"] % 4:
        raise SystemExit("--kpoints must be a multiple of 4 (four path segments)")
    return folder, opts


def ion_blocks(rng, ions, count):
    """`count` different blocks of ion rows plus their total rows, rendered once and reused."""
    blocks = []
    for _ in range(count):
        rows = []
        sums = [0.0] * (len(COLUMNS) + 1)
        for ion in range(ions):
            values = [round(rng.random() * 0.05, 3) if rng.random() < 0.6 else 0.0 for _ in COLUMNS]
            total = round(sum(values), 3)
            rows.append("%5d" % (ion + 1) + "".join("%7.3f" % v for v in values) + "%7.3f\n" % total)
            for c, v in enumerate(values + [total]):
                sums[c] += v
        rows.append("tot  " + "".join("%7.3f" % v for v in sums) + "\n \n")
        blocks.append("".join(rows))
    return blocks


def write_procar(path, rng, nk, nb, ni, blocks, electrons):
    header = "ion" + "".join("%7s" % c for c in COLUMNS) + "    tot\n"
    tmp = path + ".tmp"
    with open(tmp, "w", newline="\n") as f:
        f.write("PROCAR lm decomposed\n")
        f.write("# of k-points:%5d         # of bands:%5d         # of ions:%5d\n\n" % (nk, nb, ni))
        for i in range(nk):
            k = [rng.randint(-8, 8) / 16.0 for _ in range(3)]
            out = [" k-point %5d :   %11.8f%11.8f%11.8f     weight = %10.8f\n\n" % (i + 1, k[0], k[1], k[2], 1.0 / nk)]
            for j in range(nb):
                energy = -30.0 + 40.0 * j / nb + rng.random() * 0.5
                occ = 1.0 if j < electrons else 0.0
                out.append("band %5d # energy%14.8f # occ.%12.8f\n \n" % (j + 1, energy, occ))
                out.append(header)
                out.append(blocks[rng.randrange(len(blocks))])
            out.append("\n")
            f.write("".join(out))
    os.replace(tmp, path)


def main(argv):
    folder, o = parse(argv)
    nk, nb, ni = o["--kpoints"], o["--bands"], o["--ions"]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(o["--seed"])
    blocks = ion_blocks(rng, ni, 97)
    write_procar(os.path.join(folder, "PROCAR_band"), rng, nk, nb, ni, blocks, nb // 2)
    write_procar(os.path.join(folder, "PROCAR_DOS"), rng, nk, nb, ni, blocks, nb // 2)
    first = ni // 2
    with open(os.path.join(folder, "CONTCAR"), "w") as f:
        f.write("synthetic\n1.0\n5 0 0\n0 5 0\n0 0 5\n   A   B\n%6d%6d\nDirect\n" % (first, ni - first))
    per = nk // 4
    with open(os.path.join(folder, "POINTS.json"), "w") as f:
        f.write("[%d, %d, %d, %d]" % (per, per, per, per))
    path = [((0, 0, 0), "\\Gamma"), ((0, 0.5, 0), "X"), ((0.5, 0.5, 0), "M"), ((0, 0, 0), "\\Gamma"),
            ((0.5, 0.5, 0.5), "R")]
    lines = ["Electronic band structure of Cubic, primitive, cP \n", "%d \n" % nk, "Reciprocal \n"]
    for s in range(4):
        (p, a), (q, b) = path[s], path[s + 1]
        for n in range(per):
            c = [p[d] + (q[d] - p[d]) / (per - 1) * n for d in range(3)]
            line = "{:.4f} {:.4f} {:.4f}     1 ".format(*c)
            if n == 0:
                line += "  %s " % a
            elif n == per - 1:
                line += "  %s " % b
            lines.append(line + "\n")
        lines.append("\n")
    with open(os.path.join(folder, "KPOINTS"), "w") as f:
        f.write("".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
