"""Orvalis for Python scripts.

Reads PROCAR files, loads VASP calculation folders, lists and writes k-paths, and saves the
band-structure and DOS figure and its CSV files, with the same core calls as the desktop program
orvalis and orvalis-cli, so every number equals what they show.

    import orvalis
    load = orvalis.load("examples/model-CsCl")      # what Load finds
    print(load.gap, load.bands.shape)               # eV; (bands, kpoints), relative to the VBM
    procar = orvalis.read_procar("PROCAR")          # one Channel per spin channel
    energies = procar.channels[0].energies          # (bands, kpoints), eV
    counts = orvalis.kpath("cF", a=5.43)["counts"]  # as orvalis-cli kpath --json
    orvalis.plot("examples/model-CsCl", "bands.png", dos="orbital")
    groups = orvalis.load("MoS2", project="Mo.d,S.p")  # group_names, dos_groups, ...
    orvalis.plot("MoS2", "fat.png", project="Mo.d,S.p", bands="fat", size=(6, 4))

Errors raise orvalis.Error (a RuntimeError and ValueError) with Orvalis' one-line message.
"""

import os

from ._orvalis import (
    Axis,
    Channel,
    Error,
    Load,
    Procar,
    __version__,
    csv,
    load,
    plot,
    read_procar,
)
from ._orvalis import kpath as _kpath
from ._orvalis import write_kpoints as _write_kpoints

__all__ = [
    "Axis",
    "Channel",
    "Error",
    "Load",
    "Procar",
    "__version__",
    "csv",
    "kpath",
    "load",
    "plot",
    "read_procar",
    "write_kpoints",
]

# The classes are shown as orvalis.Load and so on, where users meet them.
for _cls in (Axis, Channel, Load, Procar):
    _cls.__module__ = __name__
del _cls


def _structure_argument(structure):
    """The structure as the core takes it: a path as it is; a pymatgen Structure or an ASE Atoms
    as a dict of its lattice, species and fractional positions. The libraries are imported only
    when such an object is given."""
    if structure is None or isinstance(structure, (str, bytes, os.PathLike)):
        return structure
    library = type(structure).__module__.split(".")[0]
    if library == "pymatgen":
        try:
            from pymatgen.core import IStructure
        except ImportError as e:
            raise ImportError(
                "a pymatgen object was given as structure, but pymatgen.core cannot be "
                f"imported ({e}); install pymatgen, or give the path of a POSCAR"
            ) from e
        if not isinstance(structure, IStructure):
            raise TypeError(
                f"structure: a pymatgen {type(structure).__name__} is not a crystal "
                "structure; give a pymatgen Structure"
            )
        if not structure.is_ordered:
            raise ValueError(
                "structure: the pymatgen Structure has sites of mixed occupancy; the symmetry "
                "search takes one species per site"
            )
        return {
            "file": "pymatgen Structure " + structure.composition.reduced_formula,
            "comment": structure.composition.reduced_formula,
            "lattice": structure.lattice.matrix.tolist(),
            "species": [site.specie.symbol for site in structure],
            "positions": structure.frac_coords.tolist(),
        }
    if library == "ase":
        try:
            from ase import Atoms
        except ImportError as e:
            raise ImportError(
                "an ASE object was given as structure, but ase cannot be imported "
                f"({e}); install ASE (python3-ase), or give the path of a POSCAR"
            ) from e
        if not isinstance(structure, Atoms):
            raise TypeError(
                f"structure: an ASE {type(structure).__name__} is not a crystal structure; "
                "give an ASE Atoms"
            )
        return {
            "file": "ASE Atoms " + structure.get_chemical_formula(),
            "comment": structure.get_chemical_formula(),
            "lattice": structure.cell.array.tolist(),
            "species": structure.get_chemical_symbols(),
            # Fractional coordinates of a cell that spans no volume are not defined; the core
            # names that cell.
            "positions": (
                structure.get_scaled_positions(wrap=False).tolist()
                if abs(structure.cell.volume) > 0
                else [[0.0, 0.0, 0.0] for _ in range(len(structure))]
            ),
        }
    raise TypeError(
        "structure must be the path of a POSCAR, CONTCAR or vasprun.xml, a pymatgen Structure "
        f"or an ASE Atoms, not {type(structure).__name__}"
    )


def kpath(*args, structure=None, **kwargs):
    return _kpath(*args, structure=_structure_argument(structure), **kwargs)


def write_kpoints(*args, structure=None, **kwargs):
    return _write_kpoints(*args, structure=_structure_argument(structure), **kwargs)


kpath.__doc__ = _kpath.__doc__
write_kpoints.__doc__ = _write_kpoints.__doc__
