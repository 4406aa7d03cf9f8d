#!/usr/bin/env python3
"""Writes a synthetic vasprun.xml in the layout VASP 5.4 writes (the blocks, their order, the
indentation and the number formats of a real file), for the benchmarks of the vasprun.xml
reader: a line-mode band run with projections on every ion and lm column, spin-polarised by
default. The defaults (40 ions, 240 bands, 160 k-points, two spins, 9 lm columns, NEDOS 2001)
give a file of about 300 MB; the numbers are random but shaped as VASP's are (band energies
rising with the band index, occupations 1 below the Fermi energy, projections of at most 1
with many zeros).

usage: scripts/make_synthetic_vasprun.py OUT [--ions N] [--bands N] [--kpoints N]
       [--divisions N] [--spins 1|2] [--noncollinear] [--columns 3|9|16] [--nedos N]
       [--no-projected] [--no-dos] [--seed N]
OUT ending in .gz is written gzipped (level 6, as gzip writes by default)."""
import argparse
import gzip
import math
import random
import sys

import numpy as np

LM = {
    3: ["s", "p", "d"],
    9: ["s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"],
    16: ["s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2",
         "fy3x2", "fxyz", "fyz2", "fz3", "fxz2", "fzx2", "fx3"],
}
PATH = [(0.0, 0.0, 0.0), (0.5, 0.0, 0.5), (0.5, 0.25, 0.75), (0.375, 0.375, 0.75),
        (0.0, 0.0, 0.0), (0.5, 0.5, 0.5), (0.625, 0.25, 0.625), (0.5, 0.25, 0.75),
        (0.5, 0.5, 0.5), (0.375, 0.375, 0.75)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--ions", type=int, default=40)
    ap.add_argument("--bands", type=int, default=240)
    ap.add_argument("--kpoints", type=int, default=160)
    ap.add_argument("--divisions", type=int, default=20)
    ap.add_argument("--spins", type=int, default=2, choices=[1, 2])
    ap.add_argument("--noncollinear", action="store_true")
    ap.add_argument("--columns", type=int, default=9, choices=[3, 9, 16])
    ap.add_argument("--nedos", type=int, default=2001)
    ap.add_argument("--no-projected", action="store_true")
    ap.add_argument("--no-dos", action="store_true")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if a.noncollinear:
        a.spins = 1
    if a.kpoints % a.divisions:
        sys.exit("--kpoints must be a multiple of --divisions")
    rng = np.random.default_rng(a.seed)
    random.seed(a.seed)
    opener = gzip.open if a.out.endswith(".gz") else open
    with opener(a.out, "wt", encoding="ascii", newline="\n") as f:
        write(f, a, rng)


def write(f, a, rng):
    w = f.write
    nk, nb, ni, ns = a.kpoints, a.bands, a.ions, a.spins
    segments = nk // a.divisions
    ends = [PATH[s % (len(PATH) - 1)] for s in range(segments)] + [PATH[segments % (len(PATH) - 1)]]
    kpts = []
    for s in range(segments):
        p, q = np.array(ends[s]), np.array(ends[s + 1])
        for j in range(a.divisions):
            kpts.append(p + (q - p) * j / (a.divisions - 1))
    efermi = 5.85611255
    species = [("Si", ni // 2), ("O", ni - ni // 2)]

    w('<?xml version="1.0" encoding="ISO-8859-1"?>\n<modeling>\n <generator>\n')
    for k, v in [("program", "vasp "), ("version", "5.4.4.18Apr17-6-g9f103f2a35  "),
                 ("subversion", "(build Apr 17 2017 09:38:28) complex            parallel "),
                 ("platform", "LinuxIFC "), ("date", "2024 01 15 "), ("time", "12:00:00 ")]:
        w(' <i name="%s" type="string">%s</i>\n' % (k, v))
    w(' </generator>\n <incar>\n')
    w('  <i type="string" name="SYSTEM">synthetic</i>\n')
    w('  <i type="int" name="ISPIN">     %d</i>\n' % ns)
    w('  <i type="int" name="NBANDS">   %3d</i>\n' % nb)
    w('  <i type="int" name="LORBIT">    11</i>\n')
    if a.noncollinear:
        w('  <i type="logical" name="LNONCOLLINEAR"> T  </i>\n')
    w(' </incar>\n <kpoints>\n  <generation param="listgenerated">\n')
    w('   <i name="divisions" type="int">      %d </i>\n' % a.divisions)
    for p in ends:
        w('   <v>  %15.8f %16.8f %16.8f </v>\n' % p)
    w('  </generation>\n  <varray name="kpointlist" >\n')
    for p in kpts:
        w('   <v>  %15.8f %16.8f %16.8f </v>\n' % tuple(p))
    w('  </varray>\n  <varray name="weights" >\n')
    for _ in kpts:
        w('   <v>  %15.8f </v>\n' % (1.0 / nk))
    w('  </varray>\n </kpoints>\n <parameters>\n  <separator name="general" >\n')
    w('   <i type="string" name="SYSTEM">synthetic</i>\n  </separator>\n')
    w('  <separator name="electronic" >\n')
    w('   <i type="int" name="NBANDS">   %3d</i>\n' % nb)
    w('   <separator name="electronic spin" >\n')
    w('    <i type="int" name="ISPIN">     %d</i>\n' % ns)
    w('    <i type="logical" name="LNONCOLLINEAR"> %s  </i>\n' % ("T" if a.noncollinear else "F"))
    w('   </separator>\n   <separator name="electronic convergence" >\n')
    w('    <i type="int" name="NELM">    60</i>\n   </separator>\n  </separator>\n')
    w('  <separator name="ionic" >\n   <i type="int" name="NSW">     0</i>\n')
    w('   <i type="int" name="IBRION">    -1</i>\n   <i type="int" name="ISIF">     2</i>\n')
    w('  </separator>\n  <separator name="dos" >\n   <i type="int" name="NEDOS">  %d</i>\n' % a.nedos)
    w('   <i type="int" name="LORBIT">    11</i>\n  </separator>\n </parameters>\n')
    w(' <atominfo>\n  <atoms>      %d </atoms>\n  <types>       %d </types>\n' % (ni, len(species)))
    w('  <array name="atoms" >\n   <dimension dim="1">ion</dimension>\n')
    w('   <field type="string">element</field>\n   <field type="int">atomtype</field>\n   <set>\n')
    for t, (name, n) in enumerate(species):
        for _ in range(n):
            w('    <rc><c>%-2s</c><c>   %d</c></rc>\n' % (name, t + 1))
    w('   </set>\n  </array>\n  <array name="atomtypes" >\n   <dimension dim="1">type</dimension>\n')
    w('   <field type="int">atomspertype</field>\n   <field type="string">element</field>\n')
    w('   <field>mass</field>\n   <field>valence</field>\n')
    w('   <field type="string">pseudopotential</field>\n   <set>\n')
    for name, n in species:
        w('    <rc><c>  %2d</c><c>%-2s</c><c>     28.08500000</c><c>      4.00000000</c>'
          '<c>  PAW_PBE %s 05Jan2001                  </c></rc>\n' % (n, name, name))
    w('   </set>\n  </array>\n </atominfo>\n')
    positions = rng.random((ni, 3))
    a0 = 2.0 * ni ** (1.0 / 3.0)

    def structure(name, indent):
        s = ' ' * indent
        w(s + ('<structure name="%s" >\n' % name if name else '<structure>\n'))
        w(s + ' <crystal>\n' + s + '  <varray name="basis" >\n')
        for r in [(0, a0, a0), (a0, 0, a0), (a0, a0, 0)]:
            w(s + '   <v>  %15.8f %16.8f %16.8f </v>\n' % r)
        w(s + '  </varray>\n' + s + '  <i name="volume">    %12.8f </i>\n' % (2 * a0 ** 3))
        w(s + ' </crystal>\n' + s + ' <varray name="positions" >\n')
        for p in positions:
            w(s + '  <v>  %15.8f %16.8f %16.8f </v>\n' % tuple(p))
        w(s + ' </varray>\n' + s + '</structure>\n')

    structure("initialpos", 1)
    w(' <calculation>\n  <scstep>\n   <energy>\n')
    w('    <i name="e_fr_energy">    -11.02606998 </i>\n   </energy>\n  </scstep>\n')
    structure("", 2)
    w('  <energy>\n   <i name="e_fr_energy">    -11.02606998 </i>\n  </energy>\n')

    # Band energies: rising with the band index, bent along the path.
    kx = np.linspace(0, math.pi, nk)
    base = np.linspace(-12.0, 25.0, nb)
    energies = [base[None, :] + 0.8 * np.cos(kx[:, None] * (1 + (np.arange(nb) % 3)))[:, :]
                + 0.01 * s for s in range(ns)]

    def eigenvalues(indent):
        s = ' ' * indent
        w(s + '<eigenvalues>\n' + s + ' <array>\n')
        w(s + '  <dimension dim="1">band</dimension>\n' + s + '  <dimension dim="2">kpoint</dimension>\n')
        w(s + '  <dimension dim="3">spin</dimension>\n' + s + '  <field>eigene</field>\n')
        w(s + '  <field>occ</field>\n' + s + '  <set>\n')
        for sp in range(ns):
            w(s + '   <set comment="spin %d">\n' % (sp + 1))
            for k in range(nk):
                w(s + '    <set comment="kpoint %d">\n' % (k + 1))
                e = energies[sp][k]
                w(''.join(s + '     <r>%10.4f%10.4f </r>\n' % (x, 1.0 if x < efermi else 0.0)
                          for x in e))
                w(s + '    </set>\n')
            w(s + '   </set>\n')
        w(s + '  </set>\n' + s + ' </array>\n' + s + '</eigenvalues>\n')

    eigenvalues(2)
    names = LM[a.columns]
    no = len(names)
    if not a.no_dos:
        grid = np.linspace(-15.0, 28.0, a.nedos)
        w('  <dos>\n   <i name="efermi">    %12.8f </i>\n   <total>\n    <array>\n' % efermi)
        w('     <dimension dim="1">gridpoints</dimension>\n     <dimension dim="2">spin</dimension>\n')
        w('     <field>energy</field>\n     <field>total</field>\n     <field>integrated</field>\n')
        w('     <set>\n')
        for sp in range(ns):
            w('      <set comment="spin %d">\n' % (sp + 1))
            tot = rng.random(a.nedos) * 3
            integ = np.cumsum(tot) * (grid[1] - grid[0])
            w(''.join('       <r>%11.4f%11.4f%11.4f </r>\n' % (g, t, i)
                      for g, t, i in zip(grid, tot, integ)))
            w('      </set>\n')
        w('     </set>\n    </array>\n   </total>\n   <partial>\n    <array>\n')
        w('     <dimension dim="1">gridpoints</dimension>\n     <dimension dim="2">spin</dimension>\n')
        w('     <dimension dim="3">ion</dimension>\n     <field>energy</field>\n')
        for n in names:
            w('     <field>%3s</field>\n' % n)
        w('     <set>\n')
        fmt = '         <r>%11.4f' + '%11.4f' * no + ' </r>\n'
        for ion in range(ni):
            w('      <set comment="ion %d">\n' % (ion + 1))
            for sp in range(4 if a.noncollinear else ns):
                w('       <set comment="spin %d">\n' % (sp + 1))
                vals = np.round(rng.random((a.nedos, no)) ** 4 * 0.3, 4)
                vals[rng.random((a.nedos, no)) < 0.5] = 0.0
                rows = np.column_stack([grid, vals]).tolist()
                w(''.join(fmt % tuple(r) for r in rows))
                w('       </set>\n')
            w('      </set>\n')
        w('     </set>\n    </array>\n   </partial>\n  </dos>\n')
    if not a.no_projected:
        w('  <projected>\n')
        eigenvalues(3)
        w('   <array>\n    <dimension dim="1">ion</dimension>\n    <dimension dim="2">band</dimension>\n')
        w('    <dimension dim="3">kpoint</dimension>\n    <dimension dim="4">spin</dimension>\n')
        for n in names:
            w('    <field>%3s</field>\n' % n)
        w('    <set>\n')
        fmt = '        <r>' + '%8.4f' * no + ' </r>\n'
        for sp in range(4 if a.noncollinear else ns):
            w('     <set comment="spin%d">\n' % (sp + 1))
            for k in range(nk):
                w('      <set comment="kpoint %d">\n' % (k + 1))
                vals = rng.random((nb, ni, no)) ** 3 * (2.0 / (ni * no) ** 0.5)
                vals[rng.random((nb, ni, no)) < 0.5] = 0.0
                if sp > 0 and a.noncollinear:
                    vals -= vals.mean()
                vals = np.round(vals, 4).tolist()
                for b in range(nb):
                    w('       <set comment="band %d">\n' % (b + 1))
                    w(''.join(fmt % tuple(r) for r in vals[b]))
                    w('       </set>\n')
                w('      </set>\n')
            w('     </set>\n')
        w('    </set>\n   </array>\n  </projected>\n')
    w(' </calculation>\n')
    structure("finalpos", 1)
    w('</modeling>\n')


if __name__ == "__main__":
    main()
