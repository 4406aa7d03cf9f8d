# Type stubs of the module orvalis (the native part orvalis._orvalis), for editors and type
# checkers. Arrays are float64 unless said otherwise.
import os
from typing import Any, BinaryIO, Literal, Optional, Sequence, TypeVar, Union

import numpy as np
import numpy.typing as npt

__version__: str

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Number = Union[int, float, str]
# A structure file, or a pymatgen Structure or ASE Atoms (typed loosely: neither library is
# needed to use the module).
_Structure = Union[_Path, Any]
_FloatArray = npt.NDArray[np.float64]
_IndexArray = npt.NDArray[np.intp]

class Error(RuntimeError, ValueError):
    """An input file or value Orvalis refuses; str(e) is orvalis-cli's one-line message."""

    file: str
    line: int
    reason: str

class Channel:
    """One spin channel of a PROCAR file; arrays indexed band, k-point, ion/orbital column."""

    @property
    def file(self) -> str: ...
    @property
    def energies(self) -> _FloatArray:
        """(bands, kpoints), eV as the file gives them."""
    @property
    def occupations(self) -> _FloatArray:
        """(bands, kpoints)."""
    @property
    def kpoint_coordinates(self) -> _FloatArray:
        """(kpoints, 3), reciprocal lattice units."""
    @property
    def weights(self) -> _FloatArray:
        """(kpoints,)."""
    @property
    def total(self) -> _FloatArray:
        """(bands, kpoints): the total projection of each state."""
    @property
    def ions(self) -> _FloatArray:
        """(bands, kpoints, ions)."""
    @property
    def orbitals(self) -> _FloatArray:
        """(bands, kpoints, orbital columns)."""
    @property
    def orbital_names(self) -> list[str]: ...
    @property
    def mz_total(self) -> Optional[_FloatArray]:
        """(bands, kpoints) for a non-collinear run, else None."""
    @property
    def projections(self) -> Optional[_FloatArray]:
        """(bands, kpoints, ions, orbital columns); None when read with projections=False."""
    @property
    def shape(self) -> tuple[int, int, int, int]:
        """(bands, kpoints, ions, orbital columns)."""

class Procar:
    """A PROCAR file as read: one Channel per spin channel (up, then down)."""

    @property
    def channels(self) -> list[Channel]: ...
    @property
    def spins(self) -> int: ...
    @property
    def noncollinear(self) -> bool: ...
    @property
    def layout(self) -> str: ...

class Axis:
    """A k-axis of the band plot."""

    @property
    def ticks(self) -> list[str]: ...
    @property
    def distance(self) -> _FloatArray: ...
    @property
    def positions(self) -> _FloatArray: ...
    @property
    def breaks(self) -> _IndexArray: ...

class Load:
    """What the Load of a calculation folder finds; energies relative to the VBM, read-only."""

    @property
    def folder(self) -> str: ...
    @property
    def window(self) -> tuple[str, str, str]: ...
    @property
    def vbm(self) -> float: ...
    @property
    def cbm(self) -> float: ...
    @property
    def gap(self) -> float: ...
    @property
    def band_vbm(self) -> float: ...
    @property
    def band_cbm(self) -> float: ...
    @property
    def band_gap(self) -> float: ...
    @property
    def spin_edges(self) -> Optional[dict[str, dict[str, float]]]:
        """{'up': {'vbm', 'cbm', 'gap'}, 'down': {...}} when spins == 2, else None."""
    @property
    def band_spin_edges(self) -> Optional[dict[str, dict[str, float]]]: ...
    @property
    def spins(self) -> int: ...
    @property
    def noncollinear(self) -> bool: ...
    @property
    def band_layout(self) -> str: ...
    @property
    def dos_layout(self) -> str: ...
    @property
    def run_differences(self) -> list[str]: ...
    @property
    def species(self) -> list[str]: ...
    @property
    def species_counts(self) -> list[int]: ...
    @property
    def orbital_names(self) -> list[str]: ...
    @property
    def summary(self) -> str: ...
    @property
    def kpath_source(
        self,
    ) -> Literal["POINTS.json", "line-mode KPOINTS", "labelled KPOINTS", "vasprun.xml", "none"]: ...
    @property
    def band_source(self) -> str: ...
    @property
    def dos_source(self) -> str: ...
    @property
    def efermi(self) -> float | None: ...
    @property
    def zero(self) -> Literal["vbm", "efermi"]: ...
    @property
    def zero_energy(self) -> float: ...
    @property
    def metal(self) -> bool: ...
    @property
    def ticks(self) -> list[str]: ...
    @property
    def distance(self) -> _FloatArray:
        """(ticks,), 0..1."""
    @property
    def kpoints(self) -> _FloatArray:
        """(kpoints,): the k-axis position of every drawn k-point, 0..1."""
    @property
    def breaks(self) -> _IndexArray: ...
    @property
    def kpoints_band_file(self) -> int: ...
    @property
    def true_distance_axis(self) -> Optional[Axis]: ...
    @property
    def true_distance_problem(self) -> str: ...
    @property
    def bands(self) -> _FloatArray:
        """(bands, kpoints), eV relative to the VBM."""
    @property
    def occupations(self) -> _FloatArray: ...
    @property
    def kpoint_coordinates(self) -> _FloatArray:
        """(kpoints, 3)."""
    @property
    def species_weights(self) -> _FloatArray:
        """(bands, kpoints, species)."""
    @property
    def orbital_weights(self) -> _FloatArray:
        """(bands, kpoints, orbital columns)."""
    @property
    def group_names(self) -> list[str]:
        """The projection groups of load(..., project=...), as written."""
    @property
    def group_projections(self) -> _FloatArray:
        """(bands, kpoints, groups)."""
    @property
    def group_weights(self) -> _FloatArray:
        """(bands, kpoints, groups)."""
    @property
    def dos_groups(self) -> _FloatArray:
        """(groups, bins)."""
    @property
    def energy_grid(self) -> _FloatArray:
        """(bins,), eV relative to the VBM."""
    @property
    def dos_total(self) -> _FloatArray:
        """(bins,)."""
    @property
    def dos_species(self) -> _FloatArray:
        """(species, bins)."""
    @property
    def dos_orbitals(self) -> _FloatArray:
        """(orbital columns, bins)."""
    @property
    def dos_energies(self) -> _FloatArray:
        """(bands, kpoints) of the DOS run, eV relative to the VBM."""
    @property
    def dos_weights(self) -> _FloatArray:
        """(kpoints,) of the DOS run."""
    @property
    def spin_down(self) -> Optional[Load]: ...
    @property
    def lattice(self) -> Optional[_FloatArray]:
        """(3, 3): the lattice vectors of CONTCAR (else POSCAR), Angstrom, one per row."""
    @property
    def reciprocal_lattice(self) -> Optional[_FloatArray]:
        """(3, 3): b1, b2, b3 in 1/Angstrom with the factor 2 pi, one per row."""
    @property
    def positions(self) -> Optional[_FloatArray]:
        """(ions, 3): fractional positions of the structure file."""
    @property
    def structure_problem(self) -> str: ...
    @property
    def projections(self) -> Optional[_FloatArray]:
        """(bands, kpoints, ions, orbital columns) when the Load kept them."""
    @property
    def kdistance(self) -> Optional[_FloatArray]:
        """(kpoints,): the distance along the path, 1/Angstrom."""
    @property
    def kdistance_ticks(self) -> Optional[_FloatArray]:
        """(ticks,): the tick places of kdistance, 1/Angstrom."""
    def to_pymatgen(self) -> Any:
        """pymatgen's BandStructureSymmLine (BandStructure for a path without labels)."""
    def to_dataframe(self) -> Any:
        """A tidy pandas DataFrame: k, label, band, spin, energy."""

def read_procar(path: _Path, projections: bool = True) -> Procar:
    """Reads a PROCAR file (both spin channels) into numpy arrays without a copy."""

def load(
    folder: _Path,
    emin: _Number = -5,
    emax: _Number = 5,
    eres: _Number = 0.05,
    dos_folder: _Path | None = None,
    zero: Literal["vbm", "efermi"] = "vbm",
    project: Optional[str] = None,
) -> Load:
    """Open File and Load of a calculation folder (or a folder as VASP leaves it), as
    orvalis-cli info does."""

def kpath(
    lattice: Optional[str] = None,
    a: _Number = 1,
    b: _Number = 1,
    c: _Number = 1,
    alpha: _Number = 90,
    beta: _Number = 90,
    gamma: _Number = 90,
    points: _Number = 10,
    skip: Sequence[int] = (),
    *,
    structure: Optional[_Structure] = None,
    symprec: _Number = 0.01,
    density: Optional[_Number] = None,
) -> dict[str, Any]:
    """The listing orvalis-cli kpath --json prints; with structure (a POSCAR, CONTCAR or
    vasprun.xml path, a pymatgen Structure or an ASE Atoms) in place of lattice and the six
    parameters, with its "structure" block."""

def write_kpoints(
    folder: _Path,
    lattice: Optional[str] = None,
    a: _Number = 1,
    b: _Number = 1,
    c: _Number = 1,
    alpha: _Number = 90,
    beta: _Number = 90,
    gamma: _Number = 90,
    points: _Number = 10,
    skip: Sequence[int] = (),
    *,
    structure: Optional[_Structure] = None,
    symprec: _Number = 0.01,
    density: Optional[_Number] = None,
) -> list[int]:
    """Writes KPOINTS and POINTS.json (and POSCAR_standard for a structure whose cell is not the
    standard primitive one) into folder; returns the count of every ticked segment."""

_Out = TypeVar("_Out", bound=BinaryIO)

def plot(
    folder: _Path,
    out: Union[_Path, _Out],
    dpi: _Number = 100,
    emin: _Number = -5,
    emax: _Number = 5,
    eres: _Number = 0.05,
    ymax: _Number = "2",
    dos: Literal["total", "elemental", "orbital"] = "total",
    bands: Literal["plain", "elemental", "orbital", "project", "fat"] = "plain",
    spin: Literal["both", "up", "down"] = "both",
    kaxis: Optional[Literal["counts", "distance"]] = None,
    dos_mode: Optional[Literal["histogram", "smeared", "vasp"]] = None,
    sigma: Optional[_Number] = None,
    panels: Optional[Literal["both", "bands", "dos"]] = None,
    project: Optional[str] = None,
    size: Optional[tuple[_Number, _Number]] = None,
    *,
    format: Optional[Literal["png", "pdf", "eps", "svg"]] = None,
) -> Union[str, _Out]:
    """Saves the figure as orvalis-cli plot does; returns the file name written, or the
    binary file object out written into (in format, png by default)."""

def csv(
    folder: _Path,
    name: _Path,
    emin: _Number = -5,
    emax: _Number = 5,
    eres: _Number = 0.05,
    spin: Literal["both", "up", "down"] = "both",
    kaxis: Optional[Literal["counts", "distance"]] = None,
    dos_mode: Optional[Literal["histogram", "smeared", "vasp"]] = None,
    sigma: Optional[_Number] = None,
    project: Optional[str] = None,
    csv_layout: Literal["columns", "tidy"] = "columns",
) -> list[str]:
    """Writes the CSV files as orvalis-cli csv does; returns the paths written."""
