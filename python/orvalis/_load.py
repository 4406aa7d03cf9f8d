"""What orvalis.Load gives beyond its record: the k-axis in 1/Angstrom, the band structure as a
pymatgen object and as a pandas table, and its figure for notebooks."""

import os
import tempfile

import numpy as np

from ._orvalis import Error, _save_load_figure

# The word of the tick between two runs of the path that meet at one place ("X$\mid$ M").
_BREAK = "$\\mid$"


def _error(message):
    """orvalis.Error for a value refused here, with the parts the native ones carry."""
    e = Error(message)
    e.file, e.line, e.reason = "", 0, message
    return e


def _missing(package, debian, what):
    return ImportError(what + " needs the Python package " + package + " (Debian: " + debian +
                       "), which is not installed")


def _axis(load):
    """The k-axis spaced by true reciprocal distance: the Load's own unless it is spaced by
    count (Orvalis' own k-paths), then its true_distance_axis."""
    if load.kpath_source == "POINTS.json":
        return load.true_distance_axis
    return load


def _kdistance_scale(load):
    """The length of the path in 1/Angstrom by which the 0..1 positions of the true-distance axis
    are scaled; None without a lattice."""
    b = load.reciprocal_lattice
    axis = _axis(load)
    if b is None or axis is None:
        return None
    positions = np.asarray(axis.positions)
    k = np.asarray(load.kpoint_coordinates) @ b
    steps = np.linalg.norm(np.diff(k, axis=0), axis=1)
    # Where the axis adds no length (a break, the repeated end point of a segment), neither
    # does the path.
    return float(steps[np.diff(positions) > 0].sum())


def kdistance(self):
    """The distance along the path of every drawn k-point in 1/Angstrom (the reciprocal lattice
    of the structure file with the factor 2 pi, no length at a break), from 0, shape
    (kpoints,); None when the structure cannot be read (see structure_problem)."""
    scale = _kdistance_scale(self)
    return None if scale is None else np.asarray(_axis(self).positions) * scale


def kdistance_ticks(self):
    """The tick positions of kdistance in 1/Angstrom, shape (ticks,); None without it."""
    scale = _kdistance_scale(self)
    return None if scale is None else np.asarray(_axis(self).distance) * scale


def _plain_label(label):
    """A tick label without its "$...$" ("$\\Gamma$" gives "\\Gamma")."""
    label = label.strip()
    if len(label) > 1 and label.startswith("$") and label.endswith("$"):
        label = label[1:-1]
    return label


def kpoint_labels(load):
    r"""The tick label of every drawn k-point as the ticks write it ("" for none): the k-points
    at a tick's place on the true-distance axis (where a segment's repeated end point shares one
    place) carry its label; at a break "A$\mid$ B" the one before carries A, the one after B."""
    axis = _axis(load) or load
    positions = np.asarray(axis.positions if axis is not load else load.kpoints)
    labels = [""] * len(positions)
    for tick, at in zip(axis.ticks, axis.distance):
        points = np.flatnonzero(np.abs(positions - at) <= 1e-9)
        if len(points) == 0:
            points = [int(np.argmin(np.abs(positions - at)))]
        if _BREAK in tick and len(points) > 1:
            before, after = tick.split(_BREAK, 1)
            labels[points[0]] = before.strip()
            labels[points[-1]] = after.strip()
        else:
            for i in points:
                labels[i] = tick.strip()
    return labels


def _channels(load):
    return [load] if load.spin_down is None else [load, load.spin_down]


def to_pymatgen(self):
    """The band structure as pymatgen's BandStructureSymmLine (BandStructure for a path without
    labels): the drawn k-points with the reciprocal lattice of the structure file, every band of
    both spin channels in eV as the files give them (efermi: the middle of the gap, the VBM
    for a metal),
    the tick labels ("\\Gamma", "X", ...), and the structure with the projections on every ion
    and orbital column when the Load kept them. Needs pymatgen (python3-pymatgen)."""
    try:
        from pymatgen.core import Lattice, Structure
        from pymatgen.electronic_structure.bandstructure import (BandStructure,
                                                                 BandStructureSymmLine)
        from pymatgen.electronic_structure.core import Spin
    except ImportError as e:
        raise _missing("pymatgen", "python3-pymatgen", "Load.to_pymatgen()") from e
    if self.reciprocal_lattice is None:
        raise _error("Load.to_pymatgen(): the structure cannot be read: " +
                     self.structure_problem)
    zero = self.vbm
    efermi = (self.vbm + self.cbm) / 2 if self.gap > 0 else self.vbm
    spins = (Spin.up, Spin.down)
    channels = _channels(self)
    eigenvals = {spin: np.array(c.bands) + zero for spin, c in zip(spins, channels)}
    structure = None
    try:
        species = [s for s, n in zip(self.species, self.species_counts) for _ in range(n)]
        structure = Structure(Lattice(self.lattice), species, self.positions)
    except (ValueError, KeyError, TypeError):
        pass  # species that name no element ("X1"): no structure, no projections
    projections = {}
    if structure is not None and self.projections is not None:
        # pymatgen's order: band, k-point, orbital, ion.
        projections = {spin: np.transpose(c.projections, (0, 1, 3, 2))
                       for spin, c in zip(spins, channels)}
    coordinates = np.array(self.kpoint_coordinates)
    lattice = Lattice(self.reciprocal_lattice)
    labels = {}
    for label, k in zip(map(_plain_label, kpoint_labels(self)), coordinates):
        if label and label not in labels:
            labels[label] = k
    if not labels:
        return BandStructure(coordinates, eigenvals, lattice, efermi, labels_dict={},
                             structure=structure, projections=projections)
    return BandStructureSymmLine(coordinates, eigenvals, lattice, efermi, labels,
                                 structure=structure, projections=projections)


def to_dataframe(self):
    """The bands as a tidy pandas DataFrame, one row per band, k-point and spin channel:
    k (the k-axis position, 0..1), label (the tick label of the k-point, "" for none), band
    (1 for the lowest), spin ("up", "down"; "up" for a run of one channel) and energy (eV
    relative to the VBM). Needs pandas (python3-pandas)."""
    try:
        import pandas
    except ImportError as e:
        raise _missing("pandas", "python3-pandas", "Load.to_dataframe()") from e
    k = np.asarray(self.kpoints)
    labels = np.array(kpoint_labels(self), dtype=object)
    frames = []
    for spin, c in zip(("up", "down"), _channels(self)):
        bands = np.asarray(c.bands)
        nb, nk = bands.shape
        frames.append(pandas.DataFrame({
            "k": np.tile(k, nb),
            "label": np.tile(labels, nb),
            "band": np.repeat(np.arange(1, nb + 1), nk),
            "spin": spin,
            "energy": bands.reshape(-1),
        }))
    return pandas.concat(frames, ignore_index=True)


def _repr_png_(self):
    """The figure of the Load as PNG bytes, as plot() draws it, for notebooks; None when it
    cannot be drawn."""
    try:
        with tempfile.TemporaryDirectory(prefix="orvalis-") as folder:
            name = _save_load_figure(self, os.path.join(folder, "figure.png"), dpi=60)
            with open(name, "rb") as f:
                return f.read()
    except (Error, OSError):
        return None


def add_load_methods(load_class):
    load_class.kdistance = property(kdistance)
    load_class.kdistance_ticks = property(kdistance_ticks)
    load_class.to_pymatgen = to_pymatgen
    load_class.to_dataframe = to_dataframe
    load_class._repr_png_ = _repr_png_
