"""The Python module gives the numbers, files and messages of orvalis-cli, through the same core."""

import ast
import inspect
import gc
import os
import re
import shutil

import numpy as np
import pytest

import orvalis
from conftest import EXAMPLE, MOS2, REALDATA, SOURCE_DIR

FOLDERS = ["example", "mos2", "spin"]


@pytest.fixture
def folder(request, spin_folder):
    return {"example": EXAMPLE, "mos2": MOS2, "spin": spin_folder}[request.param]


def contents(path):
    with open(path, "rb") as f:
        return f.read()


def channels(load):
    """(channel, CSV suffix) of a Load: the one channel, or up and down."""
    if load.spins == 1:
        return [(load, "")]
    return [(load, "_up"), (load.spin_down, "_down")]


@pytest.mark.parametrize("folder", FOLDERS, indirect=True)
def test_load_gives_what_info_prints(cli, folder):
    info = cli.json("info", folder)
    load = orvalis.load(folder)
    got = {
        "species": load.species,
        "species_counts": load.species_counts,
        "kpoints_band": load.bands.shape[1],
        "kpoints_dos": load.dos_weights.size,
        "bands": load.bands.shape[0],
        "ions": orvalis.read_procar(os.path.join(folder, "PROCAR_band")).channels[0].ions.shape[2],
        "orbital_columns": len(load.orbital_names),
        "orbital_names": load.orbital_names,
        "vbm": load.vbm,
        "cbm": load.cbm,
        "gap": load.gap,
        "band_vbm": load.band_vbm,
        "band_cbm": load.band_cbm,
        "band_gap": load.band_gap,
        "ticks": load.ticks,
        "distance": load.distance.tolist(),
        "spins": load.spins,
        "noncollinear": load.noncollinear,
        "kpath_source": load.kpath_source,
        "kpoints_band_file": load.kpoints_band_file,
        "band_source": load.band_source,
        "dos_source": load.dos_source,
        "efermi": load.efermi,
        "zero": load.zero,
        "zero_energy": load.zero_energy,
        "metal": load.metal,
    }
    if load.spins == 2:
        got["spin_edges"] = load.spin_edges
        got["band_spin_edges"] = load.band_spin_edges
    assert got == info
    assert load.summary in cli.ok("info", folder)
    assert (load.spin_down is None) == (load.spins == 1)


def test_folder_as_vasp_leaves_it_with_its_zero_and_dos_folder(cli, tmp_path):
    si = os.path.join(REALDATA, "Si-vasprun")
    if not os.path.isdir(si):
        pytest.skip("real VASP files not found")
    load = orvalis.load(si)
    assert (load.band_source, load.dos_source, load.zero) == ("vasprun.xml", "vasprun.xml", "vbm")
    assert load.zero_energy == load.vbm
    fermi = orvalis.load(si, zero="efermi", dos_folder=si)
    assert fermi.efermi == load.efermi == 5.85611255
    assert fermi.zero_energy == fermi.efermi
    # Every energy moves by the difference of the two zeros.
    assert np.allclose(fermi.bands - load.bands, load.vbm - fermi.efermi, atol=1e-12)
    info = cli.json("info", si, "--zero", "efermi")
    assert (info["zero"], info["zero_energy"], info["metal"]) == ("efermi", fermi.efermi, False)
    with pytest.raises(orvalis.Error, match="Fermi energy"):
        orvalis.load(os.path.join(REALDATA, "Si-band"), zero="efermi")


def test_each_spin_channel_summary_names_its_channel_and_gives_its_gap(spin_folder):
    load = orvalis.load(spin_folder)
    down = load.spin_down
    # The spin-down channel's edges are its own; the Load's are over both channels.
    for run, edges in (("band_", load.band_spin_edges["down"]), ("", load.spin_edges["down"])):
        assert [getattr(down, run + k) for k in ("vbm", "cbm", "gap")] == \
            [edges[k] for k in ("vbm", "cbm", "gap")]
    assert down.band_gap != load.band_gap  # the fixture's channels differ, so this tells them apart
    for channel, marks, channels_text in ((load, {"(spin up)", "(spin down)"}, "2 spin channels"),
                                          (down, {"(spin down)"}, "spin-down channel")):
        summary = channel.summary
        found = re.match(r"Band gap (\S+) eV, \w+: VBM (\S+) eV at [^(]+ (\(spin \w+\)), "
                         r"CBM (\S+) eV at [^(]+ (\(spin \w+\)); ([^;]+);", summary)
        assert found, summary
        gap, vbm, vbm_mark, cbm, cbm_mark, said = found.groups()
        said_numbers = [float(gap), float(vbm), float(cbm)]
        assert said_numbers == pytest.approx(
            [channel.band_gap, channel.band_vbm, channel.band_cbm], abs=6e-4), summary
        assert {vbm_mark, cbm_mark} <= marks, summary
        assert said == channels_text, summary


def read_csv(path):
    """Header and rows of a CSV file written by Orvalis: the first field as text, the rest as
    the doubles the shortest texts read back as."""
    with open(path) as f:
        header = f.readline()
        rows = [line.split(",") for line in f]
    return header, [r[0].strip() for r in rows], np.array([[float(x) for x in r[1:]] for r in rows])


@pytest.mark.parametrize("folder", FOLDERS, indirect=True)
def test_load_and_csv_give_the_numbers_of_the_cli_csv_files(cli, folder):
    cli.ok("csv", folder, "--out", "cli")
    written = orvalis.csv(folder, "py")
    load = orvalis.load(folder)
    suffixes = [s for _, s in channels(load)]
    assert written == [f"py_{kind}{s}.csv" for s in suffixes for kind in ("DOS", "Band")]
    for name in written:
        assert contents(name) == contents("cli" + name[2:]), name

    for channel, suffix in channels(load):
        _, grid, dos = read_csv(f"cli_DOS{suffix}.csv")
        species, orbitals = len(channel.species), len(channel.orbital_names)
        assert np.array_equal([float(g) for g in grid], channel.energy_grid)
        assert np.array_equal(dos[:, 0], channel.dos_total)
        assert np.array_equal(dos[:, 1:1 + species].T, channel.dos_species)
        assert np.array_equal(dos[:, 1 + species:].T, channel.dos_orbitals)
        assert channel.dos_orbitals.shape == (orbitals, channel.energy_grid.size)

        _, ticks, band = read_csv(f"cli_Band{suffix}.csv")
        assert np.array_equal(band[:, 0], channel.kpoints)
        assert np.array_equal(band[:, 1:].T, channel.bands)
        assert [t for t in ticks if t] == channel.ticks


def test_arrays_view_the_records_and_outlive_them():
    load = orvalis.load(MOS2)
    procar = orvalis.read_procar(os.path.join(MOS2, "PROCAR_band"))
    up = procar.channels[0]
    # The Load shifts the band file's energies by the VBM of the DOS run; all k-points drawn.
    assert np.array_equal(up.energies - load.vbm, load.bands)
    bands, energies = load.bands, up.energies
    for a in (bands, energies):
        assert not a.flags.owndata and a.base is not None  # handed over, not copied
    with pytest.raises(ValueError):
        bands[0, 0] = 1.0  # a Load is shared by its views: read-only
    expected = bands.copy()
    del load, procar, up
    gc.collect()
    assert np.array_equal(bands, expected)
    assert energies.shape == expected.shape


@pytest.mark.parametrize(
    "path, spins, noncollinear",
    [
        (os.path.join(REALDATA, "spin-polarised", "PROCAR"), 2, False),
        (os.path.join(SOURCE_DIR, "fuzz", "corpus", "procar", "synthetic-noncollinear"), 1, True),
    ],
    ids=["spin-polarised", "non-collinear"],
)
def test_read_procar_gives_every_channel(path, spins, noncollinear):
    p = orvalis.read_procar(path)
    assert (p.spins, len(p.channels), p.noncollinear) == (spins, spins, noncollinear)
    first = p.channels[0]
    nb, nk, ni, no = first.shape
    assert first.energies.shape == first.occupations.shape == first.total.shape == (nb, nk)
    assert first.ions.shape == (nb, nk, ni) and first.orbitals.shape == (nb, nk, no)
    assert first.kpoint_coordinates.shape == (nk, 3) and first.weights.shape == (nk,)
    assert len(first.orbital_names) == no
    assert (first.mz_total is not None) == noncollinear
    if spins == 2:
        down = p.channels[1]
        assert down.shape == first.shape
        assert np.array_equal(down.kpoint_coordinates, first.kpoint_coordinates)
        assert not np.array_equal(down.energies, first.energies)


def test_procar_projections_are_every_ion_row_without_a_copy():
    path = os.path.join(MOS2, "PROCAR_band")
    up = orvalis.read_procar(path).channels[0]
    nb, nk, ni, no = up.shape
    p = up.projections
    assert p.shape == (nb, nk, ni, no) == (24, 60, 3, 9)
    assert not p.flags.owndata and p.base is not None  # handed over, not copied
    # Each ion row's columns add up to its total, and over the ions to the "tot" row, to the
    # rounding of the file's three decimals.
    assert np.allclose(p.sum(axis=3), up.ions, atol=5e-3 * no)
    assert np.allclose(p.sum(axis=2), up.orbitals, atol=5e-3 * ni)
    assert orvalis.read_procar(path, projections=False).channels[0].projections is None


def test_load_with_groups_gives_the_columns_of_the_cli_csv(cli):
    cli.ok("csv", MOS2, "--project", "Mo.d,S.p", "--out", "g")
    table = np.genfromtxt("g_DOS.csv", delimiter=",", skip_header=1)
    load = orvalis.load(MOS2, project="Mo.d,S.p")
    assert load.group_names == ["Mo.d", "S.p"]
    assert load.dos_groups.shape == (2, load.energy_grid.size)
    assert np.allclose(table[:, 2:4].T, load.dos_groups, rtol=1e-15, atol=0)
    assert load.group_projections.shape == load.group_weights.shape == load.bands.shape + (2,)
    assert orvalis.load(MOS2).group_names == []
    with pytest.raises(orvalis.Error, match='"Fe.d" names the species "Fe"'):
        orvalis.load(MOS2, project="Fe.d")


PLOTS = [
    (EXAMPLE, {}, []),
    (EXAMPLE, {"dos": "elemental", "bands": "orbital", "ymax": "auto", "emin": -3, "emax": 4.5},
     ["--dos", "elemental", "--bands", "orbital", "--ymax", "auto", "--emin", "-3",
      "--emax", "4.5"]),
    (MOS2, {"kaxis": "distance", "dos_mode": "smeared", "sigma": 0.1, "ymax": 3, "dos": "orbital"},
     ["--kaxis", "distance", "--dos-mode", "smeared", "--sigma", "0.1", "--ymax", "3",
      "--dos", "orbital"]),
    (MOS2, {"panels": "bands", "bands": "elemental", "spin": "up", "eres": "0.1"},
     ["--panels", "bands", "--bands", "elemental", "--spin", "up", "--eres", "0.1"]),
    (MOS2, {"project": "Mo.d,S.p", "bands": "fat", "size": (6, 4.5)},
     ["--project", "Mo.d,S.p", "--bands", "fat", "--size", "6", "4.5"]),
]


@pytest.mark.parametrize("folder, options, cli_options", PLOTS,
                         ids=["example", "example-projections", "mos2-smeared", "mos2-bands-up",
                              "mos2-fat-groups"])
def test_plot_writes_the_figure_of_the_cli(cli, folder, options, cli_options):
    cli.ok("plot", folder, "--out", "cli.png", "--dpi", "30", *cli_options)
    assert orvalis.plot(folder, "py.png", dpi=30, **options) == "py.png"
    assert contents("py.png") == contents("cli.png")


KPATHS = [
    ("cP", {}, []),
    ("Hexagonal, primitive, hP", {"a": 3.16, "c": "12.3", "gamma": 120, "points": 12, "skip": (2,)},
     ["--a", "3.16", "--c", "12.3", "--gamma", "120", "--points", "12", "--skip", "2"]),
    ("mS", {"a": np.float32(5.5), "b": np.int64(9), "c": 7.1, "alpha": 71.5, "skip": [1, 3]},
     ["--a", "5.5", "--b", "9", "--c", "7.1", "--alpha", "71.5", "--skip", "1,3"]),
]


@pytest.mark.parametrize("lattice, options, cli_options", KPATHS, ids=["cP", "hP", "mS"])
def test_kpath_and_write_kpoints_give_what_the_cli_gives(cli, tmp_path, lattice, options,
                                                         cli_options):
    listing = orvalis.kpath(lattice, **options)
    assert listing == cli.json("kpath", "--lattice", lattice, *cli_options)
    os.mkdir("cli")
    os.mkdir("py")
    cli.ok("kpoints", "--out", "cli", "--lattice", lattice, *cli_options)
    assert orvalis.write_kpoints(tmp_path / "py", lattice, **options) == listing["counts"]
    for name in ("KPOINTS", "POINTS.json"):
        assert contents(os.path.join("py", name)) == contents(os.path.join("cli", name)), name


def broken_folder():
    """The example folder with PROCAR_band cut off in the middle of a band."""
    shutil.copytree(EXAMPLE, "broken")
    path = os.path.join("broken", "PROCAR_band")
    with open(path) as f:
        lines = f.readlines()
    with open(path, "w") as f:
        f.writelines(lines[:40])
    return "broken"


def test_errors_raise_the_message_of_the_cli(cli):
    folder = broken_folder()
    with pytest.raises(orvalis.Error) as e:
        orvalis.load(folder)
    assert str(e.value) == cli.error("info", folder)
    assert e.value.file == os.path.join(folder, "PROCAR_band") and e.value.line > 0
    assert str(e.value) == f"{e.value.file}:{e.value.line}: {e.value.reason}"
    with pytest.raises(orvalis.Error) as e:
        orvalis.read_procar(os.path.join(folder, "PROCAR_band"))
    assert str(e.value).startswith(os.path.join(folder, "PROCAR_band") + ":")

    with pytest.raises(orvalis.Error) as e:
        orvalis.plot("nowhere", "out.png")
    assert str(e.value) == cli.error("plot", "nowhere", "--out", "out.png")
    assert isinstance(e.value, RuntimeError) and isinstance(e.value, ValueError)


@pytest.mark.parametrize(
    "content, line",
    [
        (b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xe3\x02\x00\x93\x06\xd7\x32", 1),
        (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe\n", 2),
        (b"PROCAR lm decomposed\n# of k-points:    1  # of bands:  1  # of ions:  1\n\n"
         b" k-point    1 :    0.0 0.0 0.0     weight = 1.0\n\nband 1 # energy \xe9\x80 # occ. 1\n", 6),
    ],
    ids=["gzip", "png", "latin-1 byte"],
)
def test_files_of_other_bytes_raise_the_error_with_escaped_bytes(content, line):
    """Bytes that are no text reach Python as orvalis.Error, shown as \\xNN, never raw."""
    with open("PROCAR_band", "wb") as f:
        f.write(content)
    with pytest.raises(orvalis.Error) as e:
        orvalis.read_procar("PROCAR_band")
    assert e.value.file == "PROCAR_band" and e.value.line == line
    assert str(e.value).isprintable() and "\\x" in str(e.value)
    assert str(e.value) == f"PROCAR_band:{line}: {e.value.reason}"


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: orvalis.load(EXAMPLE, eres=0), "Energy resolution / eV: 0 must be greater than 0"),
        (lambda: orvalis.load(EXAMPLE, emin="x"), 'min. Energy / eV: "x" is not a number'),
        (lambda: orvalis.plot(EXAMPLE, "f.png", dos="both"),
         'dos: "both" is none of total, elemental or orbital'),
        (lambda: orvalis.plot(EXAMPLE, "f.png", dpi=5), "dpi: 5 is outside 10 to 2400"),
        (lambda: orvalis.csv(EXAMPLE, "f", kaxis="far"),
         'kaxis: "far" is none of counts or distance'),
        (lambda: orvalis.csv(EXAMPLE, "f", spin="down"),
         "this calculation has one spin channel; there is no spin down to show "
         "(choose both or up)"),
        (lambda: orvalis.kpath("cF", a="x"), 'a: "x" is not a number'),
        (lambda: orvalis.kpath("xyz"), 'lattice: "xyz" is neither one of the 14 crystal-system '
         "labels nor a Pearson symbol (cP, cF, cI, hP, hR, tP, tI, oP, oS, oF, oI, mP, mS, aP)"),
        (lambda: orvalis.kpath("cP", skip=[7]),
         "skip: 7 is not a segment of the CUB path (1 to 6)"),
    ],
    ids=["eres", "emin", "dos", "dpi", "kaxis", "spin", "a", "lattice", "skip"],
)
def test_refused_values_raise_with_their_message(call, message):
    with pytest.raises(orvalis.Error) as e:
        call()
    assert str(e.value) == message
    assert not os.listdir(".")  # nothing written


def test_version_is_the_programs(cli):
    assert cli.ok("--version").split() == ["orvalis-cli", orvalis.__version__]


def test_type_stubs_give_the_defaults_and_words_of_the_functions():
    """The stubs' defaults are those inspect gives (written once, from the option table), and
    each Literal of an option's words lists exactly the words the option takes."""
    with open(os.path.join(os.path.dirname(orvalis.__file__), "__init__.pyi")) as f:
        tree = ast.parse(f.read())
    words = orvalis._orvalis._option_words()
    functions = {n.name: n for n in tree.body if isinstance(n, ast.FunctionDef)}
    for name in ("load", "plot", "csv", "kpath", "write_kpoints", "read_procar"):
        node = functions[name]
        params = node.args.args + node.args.kwonlyargs
        defaults = [None] * (len(node.args.args) - len(node.args.defaults)) + \
            node.args.defaults + node.args.kw_defaults
        runtime = inspect.signature(getattr(orvalis, name)).parameters
        assert [p.arg for p in params] == list(runtime), name
        for p, d in zip(params, defaults):
            expected = runtime[p.arg].default
            if d is None:
                assert expected is inspect.Parameter.empty, (name, p.arg)
            else:
                assert ast.literal_eval(d) == expected, (name, p.arg)
            literal = [n for n in ast.walk(p.annotation) if isinstance(n, ast.Subscript)
                       and getattr(n.value, "id", "") == "Literal"] if p.annotation else []
            if p.arg in words and literal:
                listed = ast.literal_eval(literal[0].slice)
                assert list(listed) == words[p.arg], (name, p.arg)


def test_type_stubs_name_what_the_module_has():
    """Editors complete from __init__.pyi: it names every function, class and property."""
    with open(os.path.join(os.path.dirname(orvalis.__file__), "__init__.pyi")) as f:
        tree = ast.parse(f.read())
    stubbed = {n.name: n for n in tree.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    assert set(stubbed) == set(orvalis.__all__) - {"__version__"}
    for name, node in stubbed.items():
        if isinstance(node, ast.ClassDef) and name != "Error":
            members = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
            runtime = {n for n in dir(getattr(orvalis, name)) if not n.startswith("_")}
            assert members == runtime, name
