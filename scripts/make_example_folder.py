#!/usr/bin/env python3
"""Writes the example calculation folder of Orvalis from a tight-binding model.

The crystal is a model of a CsCl-type (B2) compound: species A at (0, 0, 0) and species B at
(1/2, 1/2, 1/2) of a simple cubic cell, each with one s, three p and five d orbitals. A
Slater-Koster-style Hamiltonian (s-s, s-p, p-p, s-d and d-d hopping between nearest A-B
neighbours along the body diagonals and between equal atoms along the cube edges) is
diagonalised at every k-point; the squared eigenvector components give the projections per ion
and per s, p and d column, written as a VASP PROCAR with LORBIT = 10 columns. This is a model,
not a VASP result: the numbers only look like those of a real ionic compound.

Usage:
    make_example_folder.py FOLDER [--cli ORVALIS_CLI]

FOLDER must hold KPOINTS (the band path written by Orvalis's KPOINTS writer); with --cli the
script first writes KPOINTS and POINTS.json with `orvalis-cli kpoints` for the primitive cubic
lattice. It then writes PROCAR_band (at the k-points of KPOINTS), PROCAR_DOS (a 6x6x6 mesh) and
CONTCAR. Only the Python standard library is used.
"""

import cmath
import math
import os
import subprocess
import sys

SPECIES = ["Cs", "Cl"]
ORBITALS = ["s", "px", "py", "pz", "dxy", "dyz", "dzx", "dx2", "dz2"]
KIND = {"s": "s", "px": "p", "py": "p", "pz": "p"}
COLUMNS = ["s", "p", "d"]

# On-site energies (eV) per species and orbital kind.
ONSITE = {
    ("Cs", "s"): 2.2, ("Cs", "p"): -9.0, ("Cs", "d"): 3.6,
    ("Cl", "s"): -14.0, ("Cl", "p"): -3.2, ("Cl", "d"): 9.0,
}
# Two-centre parameters (eV) for A-B neighbours and for equal atoms along the cube edges.
AB = {"ss": -0.55, "sp": 0.75, "pps": 1.1, "ppp": -0.3, "sd": -0.6, "dd": -0.35}
AA = {
    "Cs": {"ss": -0.45, "sp": 0.4, "pps": 0.35, "ppp": -0.08, "sd": -0.3, "dd": -0.4},
    "Cl": {"ss": -0.2, "sp": 0.3, "pps": 0.45, "ppp": -0.1, "sd": -0.1, "dd": -0.1},
}
ELECTRONS = 14  # Cl s, Cs p and Cl p bands filled, two electrons each


def kind(orbital):
    return KIND.get(orbital, "d")


def two_centre(a, b, l, m, n, v):
    """Slater-Koster element between orbitals a (on the first atom) and b along (l, m, n);
    d-d hopping is taken as isotropic and p-d hopping is left out."""
    cos = {"px": l, "py": m, "pz": n}
    r3 = math.sqrt(3.0)
    sd = {
        "dxy": r3 * l * m, "dyz": r3 * m * n, "dzx": r3 * n * l,
        "dx2": 0.5 * r3 * (l * l - m * m), "dz2": n * n - 0.5 * (l * l + m * m),
    }
    ka, kb = kind(a), kind(b)
    if ka == "s" and kb == "s":
        return v["ss"]
    if ka == "s" and kb == "p":
        return cos[b] * v["sp"]
    if ka == "p" and kb == "s":
        return -cos[a] * v["sp"]
    if ka == "p" and kb == "p":
        delta = 1.0 if a == b else 0.0
        return cos[a] * cos[b] * v["pps"] + (delta - cos[a] * cos[b]) * v["ppp"]
    if ka == "s" and kb == "d":
        return sd[b] * v["sd"]
    if ka == "d" and kb == "s":
        return sd[a] * v["sd"]
    if ka == "d" and kb == "d":
        return v["dd"] if a == b else 0.0
    return 0.0


def neighbours():
    ab = [(sx * 0.5, sy * 0.5, sz * 0.5) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    edges = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    return ab, edges


def hamiltonian(k):
    """Real symmetric Hamiltonian at k (fractions of the reciprocal vectors). The p orbitals
    are multiplied by i, which makes every element real in a centrosymmetric crystal."""
    n = 2 * len(ORBITALS)
    h = [[0j] * n for _ in range(n)]
    ab, edges = neighbours()
    for ia, sa in enumerate(SPECIES):
        for oa, a in enumerate(ORBITALS):
            h[ia * 9 + oa][ia * 9 + oa] += ONSITE[(sa, kind(a))]
    for ia in range(2):
        for ib in range(2):
            vecs = ab if ia != ib else edges
            par = AB if ia != ib else AA[SPECIES[ia]]
            for d in vecs:
                if ia == 1 and ib == 0:
                    d = tuple(-x for x in d)
                length = math.sqrt(sum(x * x for x in d))
                l, m, nn = (x / length for x in d)
                phase = cmath.exp(2j * math.pi * (k[0] * d[0] + k[1] * d[1] + k[2] * d[2]))
                for oa, a in enumerate(ORBITALS):
                    for ob, b in enumerate(ORBITALS):
                        t = two_centre(a, b, l, m, nn, par)
                        if t:
                            h[ia * 9 + oa][ib * 9 + ob] += t * phase
    gauge = [1j if kind(o) == "p" else 1 for o in ORBITALS] * 2
    real = [[0.0] * n for _ in range(n)]
    for r in range(n):
        for c in range(n):
            v = gauge[r].conjugate() * h[r][c] * gauge[c]
            assert abs(v.imag) < 1e-9, "the gauge left an imaginary element"
            real[r][c] = v.real
    return real


def jacobi(a):
    """Eigenvalues (ascending) and eigenvectors (as columns) of a real symmetric matrix."""
    n = len(a)
    a = [row[:] for row in a]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(i + 1, n))
        if off < 1e-22:
            break
        for p in range(n - 1):
            for q in range(p + 1, n):
                if abs(a[p][q]) < 1e-15:
                    continue
                theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q])
                t = math.copysign(1.0, theta) / (abs(theta) + math.sqrt(theta * theta + 1.0))
                c = 1.0 / math.sqrt(t * t + 1.0)
                s = t * c
                for r in range(n):
                    arp, arq = a[r][p], a[r][q]
                    a[r][p] = c * arp - s * arq
                    a[r][q] = s * arp + c * arq
                for r in range(n):
                    apr, aqr = a[p][r], a[q][r]
                    a[p][r] = c * apr - s * aqr
                    a[q][r] = s * apr + c * aqr
                for r in range(n):
                    vrp, vrq = v[r][p], v[r][q]
                    v[r][p] = c * vrp - s * vrq
                    v[r][q] = s * vrp + c * vrq
    order = sorted(range(n), key=lambda i: a[i][i])
    return [a[i][i] for i in order], [[v[r][i] for r in range(n)] for i in order]


def kpoint_line(number, k, weight):
    # VASP writes the coordinates in fields of 11 characters: negative ones touch.
    return " k-point %5d :   %11.8f%11.8f%11.8f     weight = %10.8f\n" % (number, k[0], k[1], k[2], weight)


def procar(kpoints, weights):
    nb = 2 * len(ORBITALS)
    out = ["PROCAR new format\n",
           "# of k-points:%5d         # of bands:%5d         # of ions:%5d\n\n" % (len(kpoints), nb, 2)]
    for i, (k, w) in enumerate(zip(kpoints, weights)):
        values, vectors = jacobi(hamiltonian(k))
        out.append(kpoint_line(i + 1, k, w))
        out.append("\n")
        for j, (e, vec) in enumerate(zip(values, vectors)):
            occ = 2.0 if j < ELECTRONS // 2 else 0.0
            out.append("band %5d # energy%14.8f # occ.%12.8f\n \n" % (j + 1, e, occ))
            out.append("ion      s      p      d    tot\n")
            totals = [0.0, 0.0, 0.0]
            for ion in range(2):
                cols = [0.0, 0.0, 0.0]
                for o, name in enumerate(ORBITALS):
                    cols[COLUMNS.index(kind(name))] += vec[ion * 9 + o] ** 2
                cols = [round(c, 3) for c in cols]
                out.append("%5d%7.3f%7.3f%7.3f%7.3f\n" % (ion + 1, cols[0], cols[1], cols[2], sum(cols)))
                totals = [t + c for t, c in zip(totals, cols)]
            out.append("tot  %7.3f%7.3f%7.3f%7.3f\n \n" % (totals[0], totals[1], totals[2], sum(totals)))
        out.append("\n")
    return "".join(out)


def band_path(folder):
    """The k-points of KPOINTS: every point line from line 4 on."""
    points = []
    with open(os.path.join(folder, "KPOINTS")) as f:
        for line in f.read().splitlines()[3:]:
            tokens = line.split()
            if tokens:
                points.append(tuple(float(t) for t in tokens[:3]))
    return points


def dos_mesh(n=6):
    """A Gamma-centred n x n x n mesh with coordinates in (-0.5, 0.5], equal weights."""
    coords = [((i + n // 2 - 1) % n - (n // 2 - 1)) / n for i in range(n)]
    coords = [c if c > -0.5 else c + 1.0 for c in coords]
    mesh = [(x, y, z) for z in sorted(coords) for y in sorted(coords) for x in sorted(coords)]
    return mesh, [1.0 / len(mesh)] * len(mesh)


CONTCAR = """Cs1 Cl1 model crystal (tight-binding, not a VASP result)
   1.00000000000000
     4.1230000000000000    0.0000000000000000    0.0000000000000000
     0.0000000000000000    4.1230000000000000    0.0000000000000000
     0.0000000000000000    0.0000000000000000    4.1230000000000000
   Cs   Cl
     1     1
Direct
  0.0000000000000000  0.0000000000000000  0.0000000000000000
  0.5000000000000000  0.5000000000000000  0.5000000000000000
"""


def write(folder, name, text):
    tmp = os.path.join(folder, "." + name + ".tmp")
    with open(tmp, "w", newline="\n") as f:
        f.write(text)
    os.replace(tmp, os.path.join(folder, name))


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--cli"):
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    if len(argv) == 4:
        subprocess.run([argv[3], "kpoints", "--lattice", "cP", "--points", "10", "--out", folder], check=True)
    path = band_path(folder)
    write(folder, "PROCAR_band", procar(path, [1.0 / len(path)] * len(path)))
    mesh, weights = dos_mesh()
    write(folder, "PROCAR_DOS", procar(mesh, weights))
    write(folder, "CONTCAR", CONTCAR)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
