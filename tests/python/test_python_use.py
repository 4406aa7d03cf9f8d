"""What a Python-first user does with the module: pickle and multiprocessing, gzipped files,
pymatgen and pandas, matplotlib Axes and figures in memory, the k-axis in 1/Angstrom."""

import gzip
import inspect
import io
import multiprocessing
import os
import pickle
import shutil
import sys

import numpy as np
import pytest

import orvalis
from conftest import EXAMPLE, MOS2


def same(a, b):
    """Two values of a Load or Procar are equal: arrays by their numbers, records field by field."""
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        return np.asarray(a).shape == np.asarray(b).shape and np.array_equal(a, b)
    if isinstance(a, (orvalis.Load, orvalis.Axis, orvalis.Channel, orvalis.Procar)):
        return type(a) is type(b) and all(same(getattr(a, n), getattr(b, n)) for n in public(a))
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def public(obj):
    return [n for n in dir(type(obj))
            if not n.startswith("_") and not callable(getattr(type(obj), n))]


@pytest.fixture
def folder(request, spin_folder):
    return {"example": EXAMPLE, "spin": spin_folder}[request.param]


def test_functions_are_python_functions_with_their_parameters():
    for name in ("load", "plot", "csv", "kpath", "write_kpoints", "read_procar"):
        f = getattr(orvalis, name)
        assert inspect.isfunction(f) and pickle.loads(pickle.dumps(f)) is f, name
        assert f.__doc__.startswith(name + "("), name
    load = inspect.signature(orvalis.load).parameters
    assert [(p.name, p.default) for p in load.values()][:4] == [
        ("folder", inspect.Parameter.empty), ("emin", -5), ("emax", 5), ("eres", 0.05)]
    plot = inspect.signature(orvalis.plot).parameters
    assert plot["ymax"].default == "2" and plot["panels"].default is None
    assert plot["format"].kind is inspect.Parameter.KEYWORD_ONLY
    assert inspect.signature(orvalis.kpath).parameters["skip"].default == ()
    with pytest.raises(TypeError, match="emni"):
        orvalis.load(EXAMPLE, emni=-3)
    with pytest.raises(TypeError, match="folder"):
        orvalis.load()


@pytest.mark.parametrize("folder", ["example", "spin"], indirect=True)
def test_a_load_pickles_by_its_record(folder, tmp_path):
    # A copy of the folder, removed before unpickling: the copy needs none of its files.
    copy = str(tmp_path / "copy")
    shutil.copytree(folder, copy)
    load = orvalis.load(copy, emin=-4, eres="0.1")
    data = pickle.dumps(load)
    shutil.rmtree(copy)
    back = pickle.loads(data)
    assert public(load) == public(back) and "bands" in public(back)
    for name in public(load):
        assert same(getattr(load, name), getattr(back, name)), name
    assert (back.spin_down is None) == (load.spins == 1)
    assert not back.bands.flags.writeable  # read-only views, as those of a Load made here


def packed_rows(codes):
    """Rows of ten-thousandths written short, as a Load holds projections read from vasprun.xml:
    each ion's columns take a bit for each number that is not 0, then one byte (1 to 127), two
    (-8192 to 24063) or five (any) for each such number. Gives (start of each row, bytes)."""
    starts, out = [], bytearray()
    for row in codes.reshape(-1, codes.shape[2] * codes.shape[3]):
        starts.append(len(out))
        for group in row.reshape(-1, codes.shape[3]):
            bits = bytearray((len(group) + 7) // 8)
            values = bytearray()
            for c, v in enumerate(int(x) for x in group):
                if v == 0:
                    continue
                bits[c // 8] |= 1 << (c % 8)
                if 0 < v < 128:
                    values.append(v)
                elif -8192 <= v <= 24063:
                    u = v + 8192
                    values += bytes([0x80 + (u >> 8), u & 0xFF])
                else:
                    values += bytes([0xFE]) + (v & 0xFFFFFFFF).to_bytes(4, "little")
            out += bits + values
    return np.array(starts, dtype=np.uint64), bytes(out)


def test_packed_projections_read_and_pickle_as_they_are():
    # A Load whose record holds its projections packed gives them as doubles (each the number
    # of its four-decimal text), and pickles them packed again; a packed copy that does not read
    # is refused by name.
    load = orvalis.load(EXAMPLE)
    state = load.__getstate__()
    nb, nk = load.bands.shape
    codes = np.random.default_rng(2).integers(-40000, 40000, (nb, nk, 2, 3))
    codes[codes % 3 == 0] = 0
    codes[0, 0, 0, 0] = 2147479999
    starts, data = packed_rows(codes)
    state[2]["Band"]["projections"] = (codes.shape, starts, data)
    kept = orvalis.Load.__new__(orvalis.Load)
    kept.__setstate__(state)
    want = np.array(["%.4f" % (i / 10000) for i in codes.ravel()], dtype=float)
    assert kept.projections.dtype == np.float64 and not kept.projections.flags.writeable
    assert np.array_equal(kept.projections, want.reshape(codes.shape))
    back = pickle.loads(pickle.dumps(kept))
    assert np.array_equal(back.projections, kept.projections)
    again = back.__getstate__()[2]["Band"]["projections"]
    assert isinstance(again, tuple) and len(again[2]) == len(data)
    state[2]["Band"]["projections"] = (codes.shape, starts, data[:-1])
    with pytest.raises(orvalis.Error, match="does not read"):
        orvalis.Load.__new__(orvalis.Load).__setstate__(state)


def test_a_procar_pickles_by_its_arrays(spin_folder):
    procar = orvalis.read_procar(os.path.join(spin_folder, "PROCAR_band"))
    back = pickle.loads(pickle.dumps(procar))
    assert back.spins == 2 and same(procar, back)
    assert same(procar.channels[1], pickle.loads(pickle.dumps(procar.channels[1])))


def test_multiprocessing_maps_the_functions_and_returns_loads(spin_folder, tmp_path):
    folders = [EXAMPLE, spin_folder]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        loads = pool.map(orvalis.load, folders)
        names = pool.starmap(orvalis.plot, [(f, str(tmp_path / (str(i) + ".png")))
                                            for i, f in enumerate(folders)])
    for folder, got in zip(folders, loads):
        assert same(orvalis.load(folder), got)
    orvalis.plot(EXAMPLE, "here.png")
    with open(names[0], "rb") as a, open("here.png", "rb") as b:
        assert a.read() == b.read()


def gzipped(path, to):
    with open(path, "rb") as f, gzip.open(to, "wb") as g:
        g.write(f.read())
    return to


def test_gzipped_procar_reads_as_the_plain_file(spin_folder):
    plain = os.path.join(spin_folder, "PROCAR_band")
    got = orvalis.read_procar(gzipped(plain, "PROCAR.gz"))
    want = orvalis.read_procar(plain)
    assert [c.file for c in got.channels] == ["PROCAR.gz", "PROCAR.gz"]
    assert (got.layout, got.noncollinear) == (want.layout, want.noncollinear)
    for a, b in zip(got.channels, want.channels):
        assert all(same(getattr(a, n), getattr(b, n)) for n in public(a) if n != "file")


def test_gzipped_procar_errors_name_the_file_and_line():
    # A damaged number: the same line and reason as in the plain file, under the .gz name.
    with open(os.path.join(EXAMPLE, "PROCAR_band")) as f:
        lines = f.readlines()
    damaged = next(i for i in range(1000, len(lines)) if lines[i].startswith("band"))
    lines[damaged] = lines[damaged].replace("# energy ", "# energy x", 1)
    with open("PROCAR", "w") as f:
        f.writelines(lines)
    with pytest.raises(orvalis.Error) as plain:
        orvalis.read_procar("PROCAR")
    with pytest.raises(orvalis.Error) as packed:
        orvalis.read_procar(gzipped("PROCAR", "PROCAR.gz"))
    assert (packed.value.file, packed.value.line, packed.value.reason) == (
        "PROCAR.gz", plain.value.line, plain.value.reason)
    assert plain.value.line == damaged + 1
    # Not gzip data at all, and a gzip stream cut short.
    with open("text.gz", "w") as f:
        f.write("PROCAR lm decomposed\n")
    with open("PROCAR.gz", "rb") as f:
        packed_bytes = f.read()
    with open("cut.gz", "wb") as f:
        f.write(packed_bytes[: len(packed_bytes) // 2])
    for name in ("text.gz", "cut.gz"):
        with pytest.raises(orvalis.Error) as e:
            orvalis.read_procar(name)
        assert e.value.file == name and str(e.value).startswith(name + ":"), str(e.value)


def test_kdistance_is_the_path_length_in_inverse_angstrom():
    load = orvalis.load(EXAMPLE)
    # Cubic a = 4.123: Gamma-X-M-Gamma-R-X|M-R in units of 2 pi / a.
    length = (0.5 + 0.5 + 0.5 ** 0.5 + 0.75 ** 0.5 + 0.5 ** 0.5 + 0.5) * 2 * np.pi / 4.123
    assert load.kdistance[0] == 0 and load.kdistance[-1] == pytest.approx(length, rel=1e-12)
    assert np.allclose(load.kdistance / length, load.true_distance_axis.positions, atol=1e-12)
    assert np.allclose(load.kdistance_ticks / length, load.true_distance_axis.distance)
    assert np.allclose(load.reciprocal_lattice @ load.lattice.T, 2 * np.pi * np.eye(3))
    # Files of other tools are spaced by distance already.
    mos2 = orvalis.load(MOS2)
    if mos2.kpath_source != "POINTS.json":
        assert np.allclose(mos2.kdistance / mos2.kdistance[-1], mos2.kpoints)


def test_to_pymatgen_gives_the_bands_labels_and_path(spin_folder):
    pytest.importorskip("pymatgen")
    from pymatgen.electronic_structure.bandstructure import BandStructureSymmLine
    from pymatgen.electronic_structure.core import Spin

    load = orvalis.load(EXAMPLE)
    bs = load.to_pymatgen()
    assert isinstance(bs, BandStructureSymmLine) and not bs.is_spin_polarized
    assert np.allclose(bs.bands[Spin.up], load.bands + load.vbm, atol=1e-12)
    assert np.allclose(bs.distance, load.kdistance)
    labels = [k.label for k in bs.kpoints]
    assert [labels[i] for i in (0, 9, 64, 65, 74)] == ["\\Gamma", "X", "X", "M", "R"]
    assert [b["name"] for b in bs.branches][-2:] == ["R-X", "M-R"]
    assert bs.structure.composition.reduced_formula == "CsCl"
    assert bs.get_vbm()["energy"] == pytest.approx(load.vbm)

    load = orvalis.load(spin_folder)
    spin = load.to_pymatgen()
    assert spin.is_spin_polarized
    assert np.allclose(spin.bands[Spin.down], load.spin_down.bands + load.vbm, atol=1e-12)


def test_to_pymatgen_passes_the_projections_the_load_kept():
    pytest.importorskip("pymatgen")
    from pymatgen.electronic_structure.core import Spin

    load = orvalis.load(EXAMPLE)
    state = load.__getstate__()
    nb, nk = load.bands.shape
    kept = np.random.default_rng(1).random((nb, nk, 2, 3))  # bands, k-points, ions, columns
    state[2]["Band"]["projections"] = kept
    with_projections = orvalis.Load.__new__(orvalis.Load)
    with_projections.__setstate__(state)
    assert np.array_equal(with_projections.projections, kept)
    bs = with_projections.to_pymatgen()
    assert np.array_equal(bs.projections[Spin.up], kept.transpose(0, 1, 3, 2))
    assert load.projections is None and load.to_pymatgen().projections == {}


def test_to_dataframe_is_tidy(spin_folder):
    pytest.importorskip("pandas")
    load = orvalis.load(spin_folder)
    df = load.to_dataframe()
    nb, nk = load.bands.shape
    assert list(df.columns) == ["k", "label", "band", "spin", "energy"]
    assert len(df) == 2 * nb * nk and set(df.spin) == {"up", "down"}
    down = df[(df.spin == "down") & (df.band == nb)]
    assert np.array_equal(down.energy, load.spin_down.bands[-1])
    assert np.array_equal(down.k, load.kpoints)
    ticks = [t.split("$\\mid$") for t in load.ticks]
    assert down.label.iloc[0] == ticks[0][0] and down.label.iloc[-1] == ticks[-1][-1]


@pytest.mark.parametrize("module, package, call", [
    ("pymatgen", "python3-pymatgen", lambda load: load.to_pymatgen()),
    ("pandas", "python3-pandas", lambda load: load.to_dataframe()),
    ("matplotlib", "python3-matplotlib", lambda load: orvalis.mpl.plot(load)),
])
def test_a_missing_package_is_named(monkeypatch, module, package, call):
    import orvalis.mpl  # noqa: F401

    load = orvalis.load(EXAMPLE)
    for name in list(sys.modules):
        if name == module or name.startswith(module + "."):
            monkeypatch.setitem(sys.modules, name, None)
    monkeypatch.setitem(sys.modules, module, None)
    with pytest.raises(ImportError, match=package):
        call(load)


def test_mpl_plot_draws_into_axes_and_returns_them(spin_folder):
    pytest.importorskip("matplotlib")
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import orvalis.mpl

    load = orvalis.load(EXAMPLE)
    fig, ax = plt.subplots()
    assert orvalis.mpl.plot(load, ax) is ax
    nb = load.bands.shape[0]
    assert len(ax.lines) >= nb  # one line per band and run of the path
    assert [t.get_text() for t in ax.get_xticklabels()] == load.ticks
    assert ax.get_ylim() == (-5, 5)
    spin = orvalis.mpl.plot(orvalis.load(spin_folder), panels="both", kaxis="distance",
                            dos="elemental")
    assert isinstance(spin, matplotlib.axes.Axes) and len(spin.figure.axes) == 2
    assert spin.get_xlabel() == "k (1/\u00c5)"
    runs = len(load.breaks) + 1  # lines are not joined across a break
    assert len(orvalis.mpl.plot(load, bands="elemental").collections) == nb * runs
    with pytest.raises(orvalis.Error, match='spin: "sideways"'):
        orvalis.mpl.plot(load, spin="sideways")
    plt.close("all")


def test_plot_writes_into_a_binary_file_object():
    orvalis.plot(EXAMPLE, "f.png")
    out = io.BytesIO()
    assert orvalis.plot(EXAMPLE, out) is out
    with open("f.png", "rb") as f:
        assert out.getvalue() == f.read()
    svg = io.BytesIO()
    orvalis.plot(EXAMPLE, svg, format="svg", panels="bands")
    assert b"<svg" in svg.getvalue()[:500]
    with pytest.raises(ValueError, match="format"):
        orvalis.plot(EXAMPLE, io.BytesIO(), format="jpeg")
    with pytest.raises(TypeError, match="format"):
        orvalis.plot(EXAMPLE, "g.png", format="png")
    png = orvalis.load(EXAMPLE)._repr_png_()
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    assert sorted(os.listdir(".")) == ["f.png"]  # no file left behind


def test_tidy_band_csv_is_the_dataframe(cli, spin_folder):
    pandas = pytest.importorskip("pandas")
    cli.ok("csv", spin_folder, "--out", "cli", "--csv-layout", "tidy")
    written = orvalis.csv(spin_folder, "py", csv_layout="tidy")
    bands = [p for p in written if "_Band" in p]
    assert bands == ["py_Band_up.csv", "py_Band_down.csv"]
    for name in bands:
        with open(name, "rb") as a, open(name.replace("py", "cli", 1), "rb") as b:
            assert a.read() == b.read()
    read = pandas.concat([pandas.read_csv(n, keep_default_na=False) for n in bands],
                         ignore_index=True)
    pandas.testing.assert_frame_equal(read, orvalis.load(spin_folder).to_dataframe())
    # The default layout stays that of "Save as .csv".
    orvalis.csv(EXAMPLE, "columns")
    with open("columns_Band.csv") as f:
        assert f.readline() == "ticks, k-points, Energy / eV \n"
    with pytest.raises(orvalis.Error, match='csv_layout: "long" is none of columns or tidy'):
        orvalis.csv(EXAMPLE, "f", csv_layout="long")
