#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses (fuzz/corpus/*) from small pieces of the real
VASP outputs in ../shared/realdata, the example folder and a few hand-written cases.

Run from the repository root: python3 scripts/make_fuzz_seeds.py [REALDATA_DIR]
Each PROCAR piece keeps the first k-points and bands of a real file, with the header's counts
rewritten to match, so it is a complete file in the layout VASP writes."""
import gzip
import os
import random
import re
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REAL = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "realdata")
OUT = os.path.join(ROOT, "fuzz", "corpus")


def write(kind, name, data):
    os.makedirs(os.path.join(OUT, kind), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(OUT, kind, name), mode) as f:
        f.write(data)


def procar_piece(path, nk, nb, first_k=0, joined_header=False):
    lines = open(path).read().split("\n")
    m = re.findall(r"\d+", lines[1])
    NK, NB, NI = int(m[0]), int(m[1]), int(m[2])
    band = NI + 5
    block = NB * band + 3
    if joined_header:
        header = "# of k-points:%d         # of bands:%4d         # of ions:%4d" % (nk, nb, NI)
    else:
        header = "# of k-points:%5d         # of bands:%4d         # of ions:%4d" % (nk, nb, NI)
    out = [lines[0], header, lines[2]]
    for i in range(first_k, first_k + nk):
        L = 3 + i * block
        out += lines[L:L + 2]
        for j in range(nb):
            out += lines[L + 2 + j * band:L + 2 + (j + 1) * band]
        out.append(lines[L + 2 + NB * band])
    return "\n".join(out) + "\n"


def spin_piece(path, nb):
    """Both spin channels of an ISPIN = 2 file, each cut to its first k-point and `nb` bands."""
    lines = open(path).read().split("\n")
    m = re.findall(r"\d+", lines[1])
    NK, NB, NI = int(m[0]), int(m[1]), int(m[2])
    band = NI + 5
    header = "# of k-points:%5d         # of bands:%4d         # of ions:%4d" % (1, nb, NI)
    out = [lines[0]]
    # The header of spin up, and that of spin down right after the last band of spin up.
    for start in (1, 2 + NK * (NB * band + 3)):
        assert "k-points" in lines[start], start
        out += [header, lines[start + 1]]
        L = start + 2
        out += lines[L:L + 2] + lines[L + 2:L + 2 + nb * band]
    return "\n".join(out) + "\n"


def synthetic(**options):
    """A PROCAR of one k-point, two bands and two ions in a layout of make_synthetic_procar.py
    (its options without the leading dashes, e.g. phase="charge")."""
    sys.path.insert(0, os.path.join(ROOT, "scripts"))
    import make_synthetic_procar as synth
    o = {"--kpoints": 1, "--bands": 2, "--ions": 2, "--spins": 1, "--noncollinear": 0, "--phase": "none",
         "--columns": "d", "--blank-lines": 0, "--extra-kpoints": 0}
    o.update({"--" + k.replace("_", "-"): v for k, v in options.items()})
    rng = random.Random(1)
    cols = synth.columns(o)
    blocks = (synth.ion_blocks(rng, 2, 3, cols=cols), synth.ion_blocks(rng, 2, 3, signed=True, cols=cols),
              synth.phase_blocks(rng, 2, 3, o["--phase"], cols))
    with tempfile.TemporaryDirectory() as d:
        synth.write_procar(os.path.join(d, "PROCAR"), rng, o, blocks, 1)
        return open(os.path.join(d, "PROCAR")).read()


real = lambda *p: os.path.join(REAL, *p)
example = lambda *p: os.path.join(ROOT, "examples", "model-CsCl", *p)

# PROCAR
write("procar", "mos2-band-lorbit11", procar_piece(real("MoS2", "PROCAR_band"), 2, 2))
write("procar", "mos2-dos", procar_piece(real("MoS2", "PROCAR_DOS"), 1, 3))
write("procar", "mos2-joined-kpoint-count", procar_piece(real("MoS2", "PROCAR_band"), 1, 2, joined_header=True))
write("procar", "graphene-touching-numbers", procar_piece(real("graphene-DOS", "PROCAR"), 2, 2, first_k=1))
write("procar", "si-band-dx2", procar_piece(real("Si-band", "PROCAR"), 2, 2))
write("procar", "spin-polarised", spin_piece(real("spin-polarised", "PROCAR"), 1))
write("procar", "model-cscl-lorbit10", procar_piece(example("PROCAR_band"), 2, 2))
write("procar", "synthetic-noncollinear", synthetic(noncollinear=1))
write("procar", "synthetic-phase-two-rows", synthetic(phase="two-rows"))
write("procar", "synthetic-phase-charge-spin2", synthetic(phase="charge", spins=2))
# Six k-points of both spin channels: room for the split reader's runs of k-point blocks.
write("procar", "synthetic-six-kpoints-spin2", synthetic(kpoints=6, bands=1, spins=2))
# f orbitals of VASP 5.4 (an empty line after every total row), also spin-orbit and with phases
write("procar", "synthetic-f-blank-after-total-spin2", synthetic(columns="f", bands=1, spins=2))
write("procar", "synthetic-f-noncollinear", synthetic(columns="f", bands=1, noncollinear=1))
write("procar", "synthetic-f-phase-two-rows", synthetic(columns="f", bands=1, phase="two-rows"))
# Phase rows of VASP 5.4.4 ("dx2-y2", one number more per row), with charge lines
write("procar", "synthetic-phase-5.4.4-charge", synthetic(phase="charge-5.4.4"))
# More blank lines between k-point blocks; more k-point blocks than the header announces
write("procar", "synthetic-noncollinear-blank-lines", synthetic(kpoints=3, bands=1, noncollinear=1, blank_lines=2))
write("procar", "synthetic-unannounced-kpoints", synthetic(kpoints=2, bands=1, extra_kpoints=2))
# A gzip file named PROCAR: bytes that are no text
write("procar", "gzip-bytes", gzip.compress(synthetic(bands=1).encode(), mtime=0))

# CONTCAR
write("contcar", "mos2", open(real("MoS2", "CONTCAR")).read())
write("contcar", "graphene", open(real("graphene-DOS", "CONTCAR")).read())
write("contcar", "si-old-style-poscar", open(real("Si-band", "POSCAR")).read())
write("contcar", "model-cscl", open(example("CONTCAR")).read())

# Whole structure files (POSCAR, CONTCAR) of every layout
write("structure", "mos2-contcar-velocities", open(real("MoS2", "CONTCAR")).read())
write("structure", "graphene-contcar", open(real("graphene-DOS", "CONTCAR")).read())
write("structure", "si-poscar", open(real("Si-band", "POSCAR")).read())
write("structure", "model-cscl", open(example("CONTCAR")).read())
write("structure", "vasp4-names-in-first-line",
      "Ga As\n5.65\n0 0.5 0.5\n0.5 0 0.5\n0.5 0.5 0\n1 1\nDirect\n0 0 0\n0.25 0.25 0.25\n")
write("structure", "vasp6-selective-cartesian",
      "hcp\n1.0 1.0 1.0\n3.21 0 0\n-1.605 2.779942 0\n0 0 5.21\nMg/a1b2c3d4\n2\n"
      "Selective dynamics\nCartesian\n0 1.853295 1.3025 T T F\n1.605 0.926647 3.9075 F F F\n")
write("structure", "slanted-cell-by-volume",
      "Bi\n-142.5\n1 0 0\n0.54 0.84 0\n0.54 0.29 0.79\nBi\n2\nDirect\n"
      "0.234 0.234 0.234\n-0.234 -0.234 -0.234\n")
write("structure", "oS-cell-two-elements",
      "mS\n1.0\n4 0 0\n0 3 0\n-0.868 0 4.924\nX Y\n2 2\nDirect\n0 0 0\n0.5 0.5 0\n"
      "0.1 0.2 0.3\n0.6 0.7 0.3\n")

# POINTS.json, a line "%%", KPOINTS
write("kaxis", "mos2", open(real("MoS2", "POINTS.json")).read() + "\n%%\n" + open(real("MoS2", "KPOINTS")).read())
write("kaxis", "model-cscl", open(example("POINTS.json")).read() + "\n%%\n" + open(example("KPOINTS")).read())
cub = ("[3, 3, 4]\n%%\nElectronic band structure of Cubic, primitive, cP \n10 \nReciprocal \n"
       "0.0000 0.0000 0.0000     1   \\Gamma \n0.0000 0.2500 0.0000     1 \n0.0000 0.5000 0.0000     1   X \n\n"
       "0.0000 0.5000 0.0000     1   X \n0.2500 0.5000 0.0000     1 \n0.5000 0.5000 0.0000     1   M \n\n"
       "0.5000 0.5000 0.5000     1   R \n0.3333 0.5000 0.3333     1 \n0.1667 0.5000 0.1667     1 \n"
       "0.0000 0.5000 0.0000     1   X \n\n")
write("kaxis", "cubic-three-segments", cub)
write("kaxis", "no-closing-blank-line", cub.rstrip("\n") + "\n")
write("kaxis", "points-only", "[20, 20, 20]")
# KPOINTS of other tools (no POINTS.json), with the structure file after a second "%%" line
write("kaxis", "line-mode-mos2", "\n%%\n" + open(real("MoS2", "KPOINTS.line-mode")).read() +
      "\n%%\n" + open(real("MoS2", "CONTCAR")).read())
write("kaxis", "line-mode-si-unlabelled", "\n%%\n" + open(real("Si-band", "KPOINTS.line-mode")).read() +
      "\n%%\n" + open(real("Si-band", "POSCAR")).read())
write("kaxis", "mesh-graphene", "\n%%\n" + open(real("graphene-DOS", "KPOINTS.mesh")).read())
write("kaxis", "own-files-true-distance", cub + "\n%%\n" + open(example("CONTCAR")).read())
write("kaxis", "line-mode-cartesian-break",
      "\n%%\nt\n3 ! per segment\nLine-mode\nCartesian\n0 0 0 # G\n0 0.5 0 # X\n  \n"
      "0 0.5 0 # X\n0.5 0.5 0 # M\n\t\n0.5 0.5 0.5 # R\n0 0 0 # Gamma\n"
      "\n%%\ncell\n-128\n1 0 0\n0 1 0\n0 0 2\nA\n1\nDirect\n0 0 0\n")
hybrid = "Hybrid band run\n   14\nReciprocal lattice\n"
hybrid += "".join("  0.%d0000000  0.00000000  0.00000000   %d\n" % (i, i % 3 + 1) for i in range(10))
hybrid += ("  0.0 0.0 0.0   0   GAMMA\n  0.25 0.0 0.0   0\n  0.5 0.0 0.0   0   M\n"
           "  0.3333333333 0.3333333333 0.0   0 ! K\n")
write("kaxis", "hybrid-zero-weight-path", "\n%%\n" + hybrid)
write("kaxis", "labelled-list-jump",
      "\n%%\nlist\n6\nReciprocal\n0 0 0 1 \\Gamma\n0 0.25 0 1\n0 0.5 0 1 X\n"
      "0.5 0.5 0.5 1 R\n0.25 0.5 0.25 1\n0 0.5 0 1 X\n")

# vasprun.xml: the small run folders of tests/data, and the real Si band run cut to two k-points
# and five DOS energies (VASP 5.2.11: "spin1" sets, dx2, the generation of a line-mode run).
fixture = lambda run, name: open(os.path.join(ROOT, "tests", "data", run, name)).read()
for run in ["vasp-spin2", "vasp-noncollinear", "vasp-metal", "vasp-hybrid"]:
    write("vasprun", run, fixture(run, "vasprun.xml"))


def vasprun_piece(path, nk, rows):
    """The file with its first `nk` k-points (list, weights, band and projection sets) and the
    first `rows` energies of each DOS set."""
    out, skip_to, varray, kept, in_dos = [], None, None, 0, False
    for line in open(path).read().split("\n"):
        stripped = line.strip()
        indent = len(line) - len(line.lstrip())
        if skip_to is not None:
            if stripped == "</set>" and indent == skip_to:
                skip_to = None
            continue
        m = re.match(r'<set comment="kpoint (\d+)">', stripped)
        if m and int(m.group(1)) > nk:
            skip_to = indent
            continue
        if stripped.startswith("<varray name="):
            varray, kept = stripped, 0
        if varray and ("kpointlist" in varray or "weights" in varray) and stripped.startswith("<v>"):
            kept += 1
            if kept > nk:
                continue
        if stripped == "</varray>":
            varray = None
        if stripped == "<dos>":
            in_dos = True
        if stripped == "</dos>":
            in_dos = False
        if in_dos and stripped.startswith("<set"):
            kept = 0
        if in_dos and stripped.startswith("<r>"):
            kept += 1
            if kept > rows:
                continue
        out.append(line)
    return "\n".join(out)


write("vasprun", "si-bands-5.2", vasprun_piece(real("Si-vasprun", "vasprun.xml"), 2, 5))

# EIGENVAL, DOSCAR and OUTCAR (one input is read as each of the three)
for run in ["vasp-spin2", "vasp-noncollinear", "vasp-metal", "vasp-hybrid"]:
    for name in ["EIGENVAL", "DOSCAR"]:
        write("vasp_text", run + "-" + name.lower(), fixture(run, name))
write("vasp_text", "vasp-spin2-outcar", fixture("vasp-spin2", "OUTCAR"))
write("vasp_text", "eigenval-5.2-without-occupations",
      "    2    2    1    2\n  0.4088834E+02  0.3866000E-09  0.3866000E-09  0.3866000E-09  0.5000000E-15\n"
      "  1.000000000000000E-004\n  CAR \n Si\n      8      1      2\n\n"
      "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.1000000E+01\n"
      "    1       -6.1991  -6.1990\n    2        5.6157   5.6158\n")

# Entry texts: energy window, dpi, lattice values
for name, text in [("energy-window", "-5\n5\n0.05"), ("exponents", "1e-3\n+2.5E2\n 0.5 "),
                   ("refused", "abc\n1e400\nnan"), ("whole", "100"), ("negative-zero", "-0\n-0.00004\n1e16")]:
    write("numbers", name, text)

# Crystal system index (dispatch order), ticked-segment mask, a b c alpha beta gamma, points
lattices = [
    (0, "1\n1\n1\n90\n90\n90\n10"), (1, "1\n1\n1\n90\n90\n90\n10"), (2, "1\n1\n1\n90\n90\n90\n10"),
    (3, "3.2\n3.2\n5.1\n90\n90\n120\n20"), (4, "4\n4\n4\n60\n60\n60\n10"),
    (5, "3\n3\n5\n90\n90\n90\n10"), (6, "3\n3\n5\n90\n90\n90\n10"), (7, "3\n4\n5\n90\n90\n90\n10"),
    (8, "3\n4\n5\n90\n90\n90\n10"), (9, "3\n4\n5\n90\n90\n90\n10"), (10, "3\n4\n5\n90\n90\n90\n10"),
    (11, "3\n4\n5\n90\n100\n90\n10"), (12, "3\n4\n5\n80\n90\n90\n10"),
    (13, "3\n4\n5\n80\n85\n95\n10"),
]
for index, entries in lattices:
    write("kpath_entries", "lattice-%02d" % index, bytes([index, 0]) + entries.encode())
write("kpath_entries", "cubic-two-segments", bytes([0, 0b00001100]) + b"1\n1\n1\n90\n90\n90\n3")
