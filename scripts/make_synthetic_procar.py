#!/usr/bin/env python3
"""Writes a large synthetic calculation folder for measuring how fast Orvalis loads.

PROCAR_band and PROCAR_DOS are written in VASP's exact PROCAR layout with LORBIT = 11 columns
(s py pz px dxy dyz dz2 dxz x2-y2): the header, one block per k-point whose line writes the
coordinates in fields of 11 characters (so negative coordinates touch the previous number, as
VASP writes them), one block per band with its column header, one row per ion and the total
row. The numbers are random, not physics. CONTCAR (two species), KPOINTS and POINTS.json (four
segments in the layout of Orvalis's KPOINTS writer) complete the folder.

Other layouts VASP writes:
    --spins 2          ISPIN = 2: the header and every k-point block again for spin down
    --noncollinear 1   each band holds four blocks of ion rows and total row (total, mx, my, mz)
    --phase two-rows   LORBIT = 12 as VASP up to 5.4.1 writes it: after the total row a header
                       "ion s py ...", then two rows per ion (real parts, imaginary parts)
    --phase one-row    LORBIT = 12 as later VASP writes it: one row per ion with the real and
                       imaginary part of each orbital column side by side
    --phase charge     the same followed by a "charge" line (LORBIT = 12 or 14)
    --phase one-row-5.4.4, --phase charge-5.4.4
                       the phase rows as VASP 5.4.4 writes them: the phase header names the
                       column x2-y2 "dx2-y2", and each row holds one number more
    --columns f        16 orbital columns (s to x2-y2, then the seven f orbitals), each total
                       row followed by an empty line, as VASP 5.4 writes f-electron runs
    --blank-lines N    N more blank lines between k-point blocks (as some non-collinear files)
    --extra-kpoints N  N k-point blocks more than the header announces

Usage:
    make_synthetic_procar.py FOLDER [--kpoints 400] [--bands 300] [--ions 40] [--seed 1]
                                    [--spins 1] [--noncollinear 0] [--phase none] [--columns d]
                                    [--blank-lines 0] [--extra-kpoints 0]

The defaults give two files of about 390 MB each (twice that with --spins 2). Write them to a
scratch folder such as /tmp, never into the repository.
"""

import os
import random
import sys

COLUMNS = ["s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"]
F_COLUMNS = COLUMNS + ["fy3x2", "fxyz", "fyz2", "fz3", "fxz2", "fzx2", "fx3"]


PHASES = ("none", "two-rows", "one-row", "charge", "one-row-5.4.4", "charge-5.4.4")
WORDS = ("--phase", "--columns")


def columns(o):
    return F_COLUMNS if o["--columns"] == "f" else COLUMNS


def parse(argv):
    opts = {"--kpoints": 400, "--bands": 300, "--ions": 40, "--seed": 1, "--spins": 1,
            "--noncollinear": 0, "--phase": "none", "--columns": "d", "--blank-lines": 0,
            "--extra-kpoints": 0}
    if len(argv) < 2 or argv[1].startswith("--"):
        raise SystemExit(__doc__)
    folder = argv[1]
    rest = argv[2:]
    if len(rest) % 2:
        raise SystemExit(__doc__)
    for name, value in zip(rest[::2], rest[1::2]):
        if name not in opts:
            raise SystemExit(__doc__)
        opts[name] = value if name in WORDS else int(value)
    if opts["--kpoints"] % 4:
        raise SystemExit("--kpoints must be a multiple of 4 (four path segments)")
    if opts["--spins"] not in (1, 2) or opts["--phase"] not in PHASES or opts["--columns"] not in ("d", "f"):
        raise SystemExit(__doc__)
    if opts["--spins"] == 2 and opts["--noncollinear"]:
        raise SystemExit("a non-collinear run has one spin channel")
    return folder, opts


def ion_blocks(rng, ions, count, signed=False, cols=COLUMNS):
    """`count` different blocks of ion rows plus their total rows, rendered once and reused;
    `signed` blocks (magnetisation) hold negative numbers as well. With f orbitals each total
    row is followed by an empty line."""
    blocks = []
    for _ in range(count):
        rows = []
        sums = [0.0] * (len(cols) + 1)
        for ion in range(ions):
            values = [round((rng.random() - (0.5 if signed else 0.0)) * 0.05, 3) if rng.random() < 0.6 else 0.0
                      for _ in cols]
            total = round(sum(values), 3)
            rows.append("%5d" % (ion + 1) + "".join("%7.3f" % v for v in values) + "%7.3f\n" % total)
            for c, v in enumerate(values + [total]):
                sums[c] += v
        rows.append("tot  " + "".join("%7.3f" % v for v in sums) + "\n")
        if len(cols) > len(COLUMNS):
            rows.append("\n")
        blocks.append("".join(rows))
    return blocks


def phase_blocks(rng, ions, count, phase, cols=COLUMNS):
    """`count` different sets of phase lines (header, rows, charge line) of one band."""
    if phase == "none":
        return [""]
    blocks = []
    vasp544 = phase.endswith("-5.4.4")
    names = ["dx2-y2" if vasp544 and c == "x2-y2" else c for c in cols]
    header = "ion" + "".join("%14s" % c for c in names) + "\n"
    for _ in range(count):
        rows = [header]
        for ion in range(ions):
            re = [round(rng.random() - 0.5, 3) for _ in cols]
            im = [round(rng.random() - 0.5, 3) for _ in cols]
            if phase == "two-rows":
                rows.append("%3d" % (ion + 1) + "".join(" %6.3f" % v for v in re) + "\n")
                rows.append("%3d" % (ion + 1) + "".join(" %6.3f" % v for v in im) + "\n")
            else:
                extra = " %6.3f" % round(sum(re), 3) if vasp544 else ""
                rows.append("%5d" % (ion + 1) + "".join(" %6.3f %6.3f " % (a, b) for a, b in zip(re, im)) + extra + "\n")
        if phase.startswith("charge"):
            rows.append("charge" + "".join(" %6.3f      " % (rng.random() * 0.1) for _ in range(len(cols) + 1)) + "\n")
        blocks.append("".join(rows))
    return blocks


def write_procar(path, rng, o, blocks, electrons):
    nk, nb, ni = o["--kpoints"], o["--bands"], o["--ions"]
    total, magnetisation, phases = blocks
    header = "ion" + "".join("%7s" % c for c in columns(o)) + "    tot\n"
    written = nk + o["--extra-kpoints"]  # the header announces nk
    kpoints = [[rng.randint(-8, 8) / 16.0 for _ in range(3)] for _ in range(written)]
    tmp = path + ".tmp"
    with open(tmp, "w", newline="\n") as f:
        f.write("PROCAR lm decomposed + phase\n" if o["--phase"] != "none" else "PROCAR lm decomposed\n")
        for spin in range(o["--spins"]):
            # VASP writes a blank line before each k-point line, none after the last band.
            f.write("# of k-points:%5d         # of bands:%5d         # of ions:%5d\n" % (nk, nb, ni))
            for i, k in enumerate(kpoints):
                gap = "\n" * (o["--blank-lines"] if i > 0 else 0)
                out = [gap + "\n k-point %5d :   %11.8f%11.8f%11.8f     weight = %10.8f\n\n" % (i + 1, k[0], k[1], k[2], 1.0 / nk)]
                for j in range(nb):
                    energy = -30.0 + 40.0 * j / nb + rng.random() * 0.5 + 0.3 * spin
                    occ = 1.0 if j < electrons else 0.0
                    out.append("band %5d # energy%14.8f # occ.%12.8f\n \n" % (j + 1, energy, occ))
                    out.append(header)
                    out.append(total[rng.randrange(len(total))])
                    if o["--noncollinear"]:
                        for _ in range(3):
                            out.append(magnetisation[rng.randrange(len(magnetisation))])
                    out.append(phases[rng.randrange(len(phases))])
                    out.append(" \n")
                f.write("".join(out))
    os.replace(tmp, path)


def main(argv):
    folder, o = parse(argv)
    nk, nb, ni = o["--kpoints"], o["--bands"], o["--ions"]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(o["--seed"])
    cols = columns(o)
    blocks = (ion_blocks(rng, ni, 97, cols=cols),
              ion_blocks(rng, ni, 97, signed=True, cols=cols) if o["--noncollinear"] else [],
              phase_blocks(rng, ni, 97, o["--phase"], cols))
    write_procar(os.path.join(folder, "PROCAR_band"), rng, o, blocks, nb // 2)
    write_procar(os.path.join(folder, "PROCAR_DOS"), rng, o, blocks, nb // 2)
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
