#!/usr/bin/env python3
"""Writes the small VASP run folders of tests/data (vasp-spin2, vasp-noncollinear, vasp-metal,
vasp-hybrid): for each run, the files VASP leaves (vasprun.xml, EIGENVAL, DOSCAR, PROCAR, an
OUTCAR excerpt) in the layouts and number formats VASP 5.4 writes, all holding the same made-up
numbers. The numbers are chosen so that every file can hold them exactly (energies with 4
decimals, projections with 3, DOS values with 5 significant digits, coordinates and weights
that are short in binary), so the readers of the different files must agree to the last bit.

Run from the repository root: python3 scripts/make_vasp_fixtures.py"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data")

SPD = ["s", "p", "d"]
LM = ["s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"]


def line_path(points, divisions):
    kpts = []
    for a, b in zip(points, points[1:]):
        for j in range(divisions):
            kpts.append(tuple(a[c] + (b[c] - a[c]) * j / (divisions - 1) for c in range(3)))
    return kpts


class Run:
    """One made-up run: its counts and its numbers, as functions of the indices."""

    def __init__(self, name, species, kpts, weights, nb, spins, orbitals, noncollinear=False,
                 projected=True, partial=True, generation=None, metal=False, efermi=5.1234):
        self.name, self.species, self.kpts, self.weights = name, species, kpts, weights
        self.nk, self.nb, self.spins, self.orbitals = len(kpts), nb, spins, orbitals
        self.ni = sum(n for _, n in species)
        self.noncollinear, self.projected, self.partial = noncollinear, projected, partial
        self.generation, self.metal, self.efermi = generation, metal, efermi
        self.nedos = 6
        self.components = 4 if noncollinear else spins  # spin sets of <projected>

    def energy(self, s, k, b):
        # 4 decimals; band 2 (from 0) of a metal crosses the Fermi energy along the path.
        if self.metal and b == 2:
            return round(self.efermi - 0.5 + 0.25 * k, 4)
        return round(-10.0 + 4.0 * b + 0.0625 * k * (1 if b % 2 else -1) + 0.0125 * s, 4)

    def occ(self, s, k, b):
        e = self.energy(s, k, b)
        if self.metal:
            if abs(e - self.efermi) < 0.2:
                return 0.5
            return 1.0 if e < self.efermi else 0.0
        return 1.0 if b < 2 else 0.0

    def proj(self, c, k, b, i, o):
        # Component c (0: total; 1 to 3: mx, my, mz of a non-collinear run, or spin down), 3
        # decimals.
        v = ((c + 1) * 7 + (k + 1) * 13 + (b + 1) * 17 + (i + 1) * 19 + (o + 1) * 23) % 97
        v = v / 1000.0 if (k + b + i + o) % 3 else 0.0
        return -v if c == 2 else v

    def grid(self, g):
        return round(-10.0 + 5.0 * g, 3)

    def total_dos(self, s, g):
        return round(0.125 * (g + 1) + 0.5 * s, 4)

    def integrated(self, s, g):
        return round(sum(self.total_dos(s, x) for x in range(g + 1)) * 5.0, 4)

    def partial_dos(self, c, i, g, o):
        return round((((c + 2) * (i + 3) * (g + 5) * (o + 7)) % 89) / 1000.0, 4)


def fmt_v(p):
    return "%16.8f %16.8f %16.8f" % tuple(p)


def vasprun(r):
    w = []
    a = w.append
    a('<?xml version="1.0" encoding="ISO-8859-1"?>\n<modeling>\n <generator>\n')
    a('  <i name="program" type="string">vasp </i>\n')
    a('  <i name="version" type="string">5.4.4.18Apr17-6-g9f103f2a35  </i>\n')
    a(' </generator>\n <incar>\n  <i type="string" name="SYSTEM">%s</i>\n' % r.name)
    a('  <i type="int" name="ISPIN">     %d</i>\n' % r.spins)
    if r.noncollinear:
        a('  <i type="logical" name="LNONCOLLINEAR"> T  </i>\n')
    a(' </incar>\n <kpoints>\n')
    if r.generation:
        divisions, points = r.generation
        a('  <generation param="listgenerated">\n')
        a('   <i name="divisions" type="int">      %d </i>\n' % divisions)
        for p in points:
            a('   <v>%s </v>\n' % fmt_v(p))
        a('  </generation>\n')
    a('  <varray name="kpointlist" >\n')
    for p in r.kpts:
        a('   <v>%s </v>\n' % fmt_v(p))
    a('  </varray>\n  <varray name="weights" >\n')
    for x in r.weights:
        a('   <v> %16.8f </v>\n' % x)
    a('  </varray>\n </kpoints>\n <parameters>\n  <separator name="electronic" >\n')
    a('   <separator name="electronic spin" >\n')
    a('    <i type="int" name="ISPIN">     %d</i>\n' % r.spins)
    a('    <i type="logical" name="LNONCOLLINEAR"> %s  </i>\n' % ("T" if r.noncollinear else "F"))
    a('   </separator>\n  </separator>\n </parameters>\n')
    a(' <atominfo>\n  <atoms>       %d </atoms>\n  <types>       %d </types>\n' %
      (r.ni, len(r.species)))
    a('  <array name="atoms" >\n   <dimension dim="1">ion</dimension>\n')
    a('   <field type="string">element</field>\n   <field type="int">atomtype</field>\n   <set>\n')
    for t, (name, n) in enumerate(r.species):
        for _ in range(n):
            a('    <rc><c>%-2s</c><c>   %d</c></rc>\n' % (name, t + 1))
    a('   </set>\n  </array>\n  <array name="atomtypes" >\n   <dimension dim="1">type</dimension>\n')
    a('   <field type="int">atomspertype</field>\n   <field type="string">element</field>\n')
    a('   <field>mass</field>\n   <field>valence</field>\n')
    a('   <field type="string">pseudopotential</field>\n   <set>\n')
    for name, n in r.species:
        a('    <rc><c>   %d</c><c>%-2s</c><c>     69.72300000</c><c>     13.00000000</c>'
          '<c>  PAW_PBE %s 08Apr2002                 </c></rc>\n' % (n, name, name))
    a('   </set>\n  </array>\n </atominfo>\n')
    basis = [(0.0, 2.8265, 2.8265), (2.8265, 0.0, 2.8265), (2.8265, 2.8265, 0.0)]
    pos = [(0.0, 0.0, 0.0), (0.25, 0.25, 0.25), (0.5, 0.5, 0.5), (0.75, 0.75, 0.75)][:r.ni]

    def structure(name, ind, moved):
        s = " " * ind
        a(s + ('<structure name="%s" >\n' % name if name else "<structure>\n"))
        a(s + ' <crystal>\n' + s + '  <varray name="basis" >\n')
        for v in basis:
            a(s + '   <v>%s </v>\n' % fmt_v(v))
        a(s + '  </varray>\n' + s + '  <i name="volume">     45.16270000 </i>\n' + s + ' </crystal>\n')
        a(s + ' <varray name="positions" >\n')
        for p in pos:
            a(s + '  <v>%s </v>\n' % fmt_v(tuple(x + (0.0625 if moved else 0.0) for x in p)))
        a(s + ' </varray>\n' + s + '</structure>\n')

    structure("initialpos", 1, False)
    a(' <calculation>\n  <scstep>\n   <energy>\n    <i name="e_fr_energy">    -10.00000000 </i>\n')
    a('   </energy>\n  </scstep>\n')
    structure("", 2, True)

    def eigenvalues(ind):
        s = " " * ind
        a(s + '<eigenvalues>\n' + s + ' <array>\n' + s + '  <dimension dim="1">band</dimension>\n')
        a(s + '  <dimension dim="2">kpoint</dimension>\n' + s + '  <dimension dim="3">spin</dimension>\n')
        a(s + '  <field>eigene</field>\n' + s + '  <field>occ</field>\n' + s + '  <set>\n')
        for sp in range(r.spins):
            a(s + '   <set comment="spin %d">\n' % (sp + 1))
            for k in range(r.nk):
                a(s + '    <set comment="kpoint %d">\n' % (k + 1))
                for b in range(r.nb):
                    a(s + '     <r>%10.4f%10.4f </r>\n' % (r.energy(sp, k, b), r.occ(sp, k, b)))
                a(s + '    </set>\n')
            a(s + '   </set>\n')
        a(s + '  </set>\n' + s + ' </array>\n' + s + '</eigenvalues>\n')

    eigenvalues(2)
    a('  <dos>\n   <i name="efermi">      %.8f </i>\n   <total>\n    <array>\n' % r.efermi)
    a('     <dimension dim="1">gridpoints</dimension>\n     <dimension dim="2">spin</dimension>\n')
    a('     <field>energy</field>\n     <field>total</field>\n     <field>integrated</field>\n')
    a('     <set>\n')
    for sp in range(r.spins):
        a('      <set comment="spin %d">\n' % (sp + 1))
        for g in range(r.nedos):
            a('       <r>%11.4f%11.4f%11.4f </r>\n' % (r.grid(g), r.total_dos(sp, g), r.integrated(sp, g)))
        a('      </set>\n')
    a('     </set>\n    </array>\n   </total>\n')
    if r.partial:
        a('   <partial>\n    <array>\n     <dimension dim="1">gridpoints</dimension>\n')
        a('     <dimension dim="2">spin</dimension>\n     <dimension dim="3">ion</dimension>\n')
        a('     <field>energy</field>\n')
        for o in r.orbitals:
            a('     <field>%3s</field>\n' % o)
        a('     <set>\n')
        for i in range(r.ni):
            a('      <set comment="ion %d">\n' % (i + 1))
            for c in range(r.components):
                a('       <set comment="spin %d">\n' % (c + 1))
                for g in range(r.nedos):
                    a('        <r>%11.4f' % r.grid(g) + ''.join(
                        '%11.4f' % r.partial_dos(c, i, g, o) for o in range(len(r.orbitals))) + ' </r>\n')
                a('       </set>\n')
            a('      </set>\n')
        a('     </set>\n    </array>\n   </partial>\n')
    a('  </dos>\n')
    if r.projected:
        a('  <projected>\n')
        eigenvalues(3)
        a('   <array>\n    <dimension dim="1">ion</dimension>\n    <dimension dim="2">band</dimension>\n')
        a('    <dimension dim="3">kpoint</dimension>\n    <dimension dim="4">spin</dimension>\n')
        for o in r.orbitals:
            a('    <field>%3s</field>\n' % o)
        a('    <set>\n')
        for c in range(r.components):
            a('     <set comment="spin%d">\n' % (c + 1))
            for k in range(r.nk):
                a('      <set comment="kpoint %d">\n' % (k + 1))
                for b in range(r.nb):
                    a('       <set comment="band %d">\n' % (b + 1))
                    for i in range(r.ni):
                        a('        <r>' + ''.join('%8.4f' % r.proj(c, k, b, i, o)
                                                 for o in range(len(r.orbitals))) + ' </r>\n')
                    a('       </set>\n')
                a('      </set>\n')
            a('     </set>\n')
        a('    </set>\n   </array>\n  </projected>\n')
    a(' </calculation>\n')
    structure("finalpos", 1, True)
    a('</modeling>\n')
    return "".join(w)


def header_lines(r, first):
    return [first,
            "  0.4516270E+02  0.3997124E-09  0.3997124E-09  0.3997124E-09  0.5000000E-15",
            "  1.000000000000000E-004", "  CAR ", " %s" % r.name]


def eigenval(r):
    out = header_lines(r, "%5d%5d%5d%5d" % (r.ni, r.ni, 1, r.spins))
    out.append("%7d%7d%7d" % (8 * r.ni, r.nk, r.nb))
    for k in range(r.nk):
        out.append("")
        out.append("  %.7E  %.7E  %.7E  %.7E" % (tuple(r.kpts[k]) + (r.weights[k],)))
        for b in range(r.nb):
            es = "".join("%15.6f" % r.energy(s, k, b) for s in range(r.spins))
            os_ = "".join("%11.6f" % r.occ(s, k, b) for s in range(r.spins))
            out.append("%5d%s%s" % (b + 1, es, os_))
    return "\n".join(out) + "\n"


def doscar(r):
    out = header_lines(r, "%4d%4d%4d%4d" % (r.ni, r.ni, 1, 0))
    six = "%16.8f%16.8f%5d%16.8f%16.8f" % (r.grid(r.nedos - 1), r.grid(0), r.nedos, r.efermi, 1.0)
    out.append(six)
    for g in range(r.nedos):
        vals = [r.total_dos(s, g) for s in range(r.spins)] + [r.integrated(s, g) for s in range(r.spins)]
        out.append("   %8.3f" % r.grid(g) + "".join("%12.4E" % v for v in vals))
    if r.partial:
        for i in range(r.ni):
            out.append(six)
            for g in range(r.nedos):
                vals = [r.partial_dos(c, i, g, o) for o in range(len(r.orbitals))
                        for c in range(r.components)]
                out.append("   %8.3f" % r.grid(g) + "".join("%12.4E" % v for v in vals))
    return "\n".join(out) + "\n"


def procar(r):
    out = ["PROCAR lm decomposed"]
    no = len(r.orbitals)
    for sp in range(r.spins):
        out.append("# of k-points:%5d         # of bands:%5d         # of ions:%5d" % (r.nk, r.nb, r.ni))
        out.append("")
        for k in range(r.nk):
            x, y, z = r.kpts[k]
            out.append(" k-point %5d :   %11.8f%11.8f%11.8f     weight = %10.8f" % (k + 1, x, y, z, r.weights[k]))
            out.append("")
            for b in range(r.nb):
                out.append("band %4d # energy %13.8f # occ. %11.8f" % (b + 1, r.energy(sp, k, b), r.occ(sp, k, b)))
                out.append(" ")
                out.append("ion " + "".join("%7s" % o for o in r.orbitals) + "    tot")
                for c in ([0, 1, 2, 3] if r.noncollinear else [sp]):
                    tot = [0.0] * (no + 1)
                    for i in range(r.ni):
                        vals = [r.proj(c, k, b, i, o) for o in range(no)]
                        vals.append(round(sum(vals), 3))
                        tot = [t + v for t, v in zip(tot, vals)]
                        out.append("%5d" % (i + 1) + "".join(" %6.3f" % v for v in vals))
                    out.append("tot  " + "".join(" %6.3f" % v for v in tot))
                out.append(" ")
            out.append("")
    return "\n".join(out) + "\n"


def outcar(r):
    lines = [" vasp.5.4.4.18Apr17-6-g9f103f2a35 (build Apr 17 2017 09:38:28) complex",
             " executed on             LinuxIFC date 2024.01.15  12:00:00"]
    for name, _ in r.species:
        lines.append(" POTCAR:    PAW_PBE %s 08Apr2002" % name)
    for name, _ in r.species:
        lines.append(" POTCAR:    PAW_PBE %s 08Apr2002" % name)
        lines.append("   VRHFIN =%s: s p" % name)
        lines.append("   TITEL  = PAW_PBE %s 08Apr2002" % name)
    lines.append("   ions per type =  " + "".join("%4d" % n for _, n in r.species))
    lines.append(" E-fermi :   %.4f     XC(G=0):  -9.6013     alpha+bet : -8.6457" % (r.efermi - 0.25))
    lines.append("")
    lines.append(" E-fermi :   %.4f     XC(G=0):  -9.6013     alpha+bet : -8.6457" % r.efermi)
    lines.append(" General timing and accounting informations for this job:")
    return "\n".join(lines) + "\n"


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", newline="\n") as f:
        f.write(text)


def main():
    g, x, w = (0.0, 0.0, 0.0), (0.5, 0.0, 0.5), (0.5, 0.25, 0.75)
    runs = [
        Run("vasp-spin2", [("Ga", 1), ("As", 1)], line_path([g, x, w], 5), [0.1] * 10, 4, 2, SPD,
            generation=(5, [g, x, w])),
        Run("vasp-noncollinear", [("Bi", 2)], line_path([g, x], 3), [1 / 3.0] * 3, 4, 1, SPD,
            noncollinear=True, generation=(3, [g, x])),
        Run("vasp-metal", [("Al", 1)], line_path([g, x], 5), [0.2] * 5, 4, 1, SPD, projected=False,
            partial=False, generation=(5, [g, x]), metal=True),
    ]
    # A hybrid-functional band run: the weighted k-points of the mesh, then the path with weight 0.
    mesh = [(0.0, 0.0, 0.0), (0.25, 0.0, 0.0), (0.25, 0.25, 0.0), (0.5, 0.5, 0.0)]
    path = line_path([g, x], 5)
    runs.append(Run("vasp-hybrid", [("Si", 2)], mesh + path, [0.125, 0.375, 0.375, 0.125] + [0.0] * 5,
                    3, 1, LM))
    for r in runs:
        folder = os.path.join(OUT, r.name)
        write(folder, "vasprun.xml", vasprun(r))
        write(folder, "EIGENVAL", eigenval(r))
        write(folder, "DOSCAR", doscar(r))
        write(folder, "OUTCAR", outcar(r))
        if r.projected:
            write(folder, "PROCAR", procar(r))


if __name__ == "__main__":
    main()
