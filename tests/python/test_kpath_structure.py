"""orvalis.kpath and orvalis.write_kpoints with the lattice taken from a structure: a file, a
pymatgen Structure or an ASE Atoms."""

import os
import warnings

import pytest

import orvalis
from conftest import REALDATA

SI_CONVENTIONAL = """Si conventional
1.0
5.43 0 0
0 5.43 0
0 0 5.43
Si
8
Direct
0 0 0
0 0.5 0.5
0.5 0 0.5
0.5 0.5 0
0.25 0.25 0.25
0.25 0.75 0.75
0.75 0.25 0.75
0.75 0.75 0.25
"""

# Rock salt in its conventional cell, the species given in the order Na, Cl, Na, ...
NACL_FRACTIONS = [
    ("Na", (0, 0, 0)), ("Cl", (0.5, 0, 0)), ("Na", (0.5, 0.5, 0)), ("Cl", (0, 0.5, 0)),
    ("Na", (0.5, 0, 0.5)), ("Cl", (0, 0, 0.5)), ("Na", (0, 0.5, 0.5)), ("Cl", (0.5, 0.5, 0.5)),
]
NACL_A = 5.64


def nacl_poscar():
    lines = ["NaCl", "1.0", f"{NACL_A} 0 0", f"0 {NACL_A} 0", f"0 0 {NACL_A}", "Na Cl", "4 4",
             "Direct"]
    for name in ("Na", "Cl"):
        lines += [" ".join(map(str, x)) for s, x in NACL_FRACTIONS if s == name]
    return "\n".join(lines) + "\n"


def read(path):
    with open(path, "rb") as f:
        return f.read()


@pytest.mark.parametrize("name", ["Si-band/POSCAR", "MoS2/CONTCAR", "graphene-DOS/CONTCAR",
                                  "Si-vasprun/vasprun.xml"])
def test_structure_files_give_what_the_cli_gives(cli, tmp_path, name):
    path = os.path.join(REALDATA, name)
    if not os.path.exists(path):
        pytest.skip("real VASP files not found under " + REALDATA)
    listing = orvalis.kpath(structure=path, points=12, skip=[2])
    assert listing == cli.json("kpath", "--structure", path, "--points", "12", "--skip", "2")
    os.mkdir("cli")
    os.mkdir("py")
    out = cli.ok("kpoints", "--out", "cli", "--structure", path, "--points", "12", "--skip", "2")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        counts = orvalis.write_kpoints(tmp_path / "py", structure=path, points=12, skip=[2])
    assert counts == listing["counts"]
    standard = not listing["structure"]["standard_primitive"]
    assert sorted(os.listdir("py")) == sorted(os.listdir("cli"))
    assert os.path.exists(os.path.join("py", "POSCAR_standard")) == standard
    assert ("the band run must use" in out) == standard
    assert any("the band run must use" in str(w.message) for w in caught) == standard
    for f in os.listdir("cli"):
        assert read(os.path.join("py", f)) == read(os.path.join("cli", f)), f


def test_density_and_symprec(cli, tmp_path):
    (tmp_path / "POSCAR").write_text(SI_CONVENTIONAL)
    by_length = orvalis.kpath(structure="POSCAR", density=20, symprec="0.001")
    assert by_length == cli.json("kpath", "--structure", "POSCAR", "--density", "20",
                                 "--symprec", "0.001")
    assert by_length["structure"]["symprec"] == 0.001
    assert by_length["counts"] == orvalis.kpath("cF", a=5.43, density=20)["counts"]
    assert by_length["counts"] != orvalis.kpath("cF", a=5.43)["counts"]


def test_refusals(tmp_path):
    (tmp_path / "POSCAR").write_text(SI_CONVENTIONAL)
    (tmp_path / "empty").write_text("x\n1.0\n5 0 0\n0 5 0\n0 0 5\nSi\n0\nDirect\n")
    with pytest.raises(orvalis.Error, match=r"^empty:7: holds no atoms"):
        orvalis.kpath(structure="empty")
    with pytest.raises(orvalis.Error, match="symprec: 0 is not above 0"):
        orvalis.kpath(structure="POSCAR", symprec=0)
    with pytest.raises(orvalis.Error, match="density: -2 is not above 0"):
        orvalis.kpath(structure="POSCAR", density=-2)
    with pytest.raises(TypeError, match="give lattice or structure, not both"):
        orvalis.kpath("cF", structure="POSCAR")
    with pytest.raises(TypeError, match="give lattice"):
        orvalis.kpath()
    with pytest.raises(TypeError, match="pymatgen Structure or an ASE Atoms, not int"):
        orvalis.write_kpoints(tmp_path, structure=42)
    assert sorted(os.listdir(tmp_path)) == ["POSCAR", "empty"]


def test_pymatgen_structure(tmp_path):
    core = pytest.importorskip("pymatgen.core")
    nacl = core.Structure(core.Lattice.cubic(NACL_A), [s for s, _ in NACL_FRACTIONS],
                          [x for _, x in NACL_FRACTIONS])
    (tmp_path / "POSCAR").write_text(nacl_poscar())
    from_file = orvalis.kpath(structure="POSCAR")
    listing = orvalis.kpath(structure=nacl)
    assert listing["structure"]["file"] == "pymatgen Structure NaCl"
    assert listing["structure"]["spacegroup"] == "Fm-3m"
    del listing["structure"]["file"], from_file["structure"]["file"]
    assert listing == from_file
    # POSCAR_standard keeps the species in the order of their first appearance.
    os.mkdir("out")
    with pytest.warns(UserWarning, match="the band run must use"):
        orvalis.write_kpoints("out", structure=nacl)
    standard = core.Structure.from_file(os.path.join("out", "POSCAR_standard"))
    assert [s.symbol for s in standard.species] == ["Na", "Cl"]

    disordered = core.Structure(core.Lattice.cubic(4), [{"Na": 0.5, "K": 0.5}], [(0, 0, 0)])
    with pytest.raises(ValueError, match="mixed occupancy"):
        orvalis.kpath(structure=disordered)
    with pytest.raises(TypeError, match="Molecule is not a crystal structure"):
        orvalis.kpath(structure=core.Molecule(["H", "H"], [(0, 0, 0), (0, 0, 0.74)]))


def test_ase_atoms(tmp_path):
    ase = pytest.importorskip("ase")
    from ase.build import bulk

    si = bulk("Si", "diamond", a=5.43)
    listing = orvalis.kpath(structure=si)
    assert listing["structure"]["file"] == "ASE Atoms Si2"
    assert listing["structure"]["standard_primitive"] is True
    typed = orvalis.kpath("cF", a=5.43)
    assert {k: listing[k] for k in typed} == typed

    cubic = bulk("Si", "diamond", a=5.43, cubic=True)
    os.mkdir("out")
    with pytest.warns(UserWarning, match="the band run must use"):
        assert orvalis.write_kpoints("out", structure=cubic) == typed["counts"]
    assert sorted(os.listdir("out")) == ["KPOINTS", "POINTS.json", "POSCAR_standard"]

    with pytest.raises(orvalis.Error, match='^"ASE Atoms H2": the lattice vectors span no volume'):
        orvalis.kpath(structure=ase.Atoms("H2", positions=[(0, 0, 0), (0, 0, 0.74)]))
    crowded = ase.Atoms("H2", positions=[(0, 0, 0), (0, 0, 0.2)], cell=[5, 5, 5], pbc=True)
    with pytest.raises(orvalis.Error, match="ion 2 \\(H\\) lies 0.2000 Ang from ion 1"):
        orvalis.kpath(structure=crowded)
