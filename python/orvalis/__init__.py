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

    orvalis.plot("examples/model-CsCl", io.BytesIO(), format="svg")  # into a file object

Loads, PROCAR records and the functions pickle (multiprocessing); load.to_pymatgen(),
load.to_dataframe() and orvalis.mpl.plot(load, ax) hand a Load to pymatgen, pandas and
matplotlib. Errors raise orvalis.Error (a RuntimeError and ValueError) with Orvalis' one-line
message.
"""

import inspect as _inspect
import os as _os
import tempfile as _tempfile

from . import _orvalis
from ._load import add_load_methods as _add_load_methods
from ._orvalis import Axis, Channel, Error, Load, Procar, __version__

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


def _signature_of(native):
    """The parameters of a native function as its docstring's first paragraph gives them
    ("load(folder, emin=-5, emax=5, eres=0.05) -> Load"), so that they are written once."""
    import ast

    head = native.__doc__.split("\n\n", 1)[0].rsplit("->", 1)[0].strip()
    args = ast.parse("def f" + head[head.index("("):] + ": pass").body[0].args
    defaults = [None] * (len(args.args) - len(args.defaults)) + list(args.defaults)
    empty = _inspect.Parameter.empty
    return _inspect.Signature([
        _inspect.Parameter(a.arg, _inspect.Parameter.POSITIONAL_OR_KEYWORD,
                           default=empty if d is None else ast.literal_eval(d))
        for a, d in zip(args.args, defaults)
    ] + [
        _inspect.Parameter(a.arg, _inspect.Parameter.KEYWORD_ONLY,
                           default=empty if d is None else ast.literal_eval(d))
        for a, d in zip(args.kwonlyargs, args.kw_defaults)
    ])


def _python_function(native, signature=None, prepare=None):
    """A Python function that calls `native` with its parameters: it pickles by its name (for
    multiprocessing) and inspect.signature gives its parameters. `prepare` may change the bound
    arguments (a dict) before the call."""
    signature = signature or _signature_of(native)

    def call(*args, **kwargs):
        bound = signature.bind(*args, **kwargs)
        if prepare is not None:
            prepare(bound.arguments)
        return native(*bound.args, **bound.kwargs)

    call.__name__ = call.__qualname__ = native.__name__
    call.__module__ = __name__
    call.__doc__ = native.__doc__
    call.__signature__ = signature
    return call


load = _python_function(_orvalis.load)
csv = _python_function(_orvalis.csv)
read_procar = _python_function(_orvalis.read_procar)

# The image formats a figure is written in, by the extension of its file.
_FIGURE_FORMATS = ("png", "pdf", "eps", "svg")


def _write_figure(save, out, format):
    """Calls save(path) with a file name; for a binary file object `out`, a temporary file of
    `format` (png by default) whose bytes are then written into `out`."""
    if not hasattr(out, "write"):
        if format is not None:
            raise TypeError("format: only for a file object; the format of a file name comes "
                            "from its extension")
        return save(out)
    format = "png" if format is None else str(format).lower().lstrip(".")
    if format not in _FIGURE_FORMATS:
        raise ValueError("format: \"" + format + "\" is none of " + ", ".join(_FIGURE_FORMATS))
    with _tempfile.TemporaryDirectory(prefix="orvalis-") as folder:
        name = save(_os.path.join(folder, "figure." + format))
        with open(name, "rb") as f:
            out.write(f.read())
    return out


_plot_native_signature = _signature_of(_orvalis.plot)
_plot_signature = _plot_native_signature.replace(parameters=[
    *_plot_native_signature.parameters.values(),
    _inspect.Parameter("format", _inspect.Parameter.KEYWORD_ONLY, default=None),
])


def plot(*args, **kwargs):
    bound = _plot_signature.bind(*args, **kwargs)
    format = bound.arguments.pop("format", None)
    out = bound.arguments.pop("out")
    folder = bound.arguments.pop("folder")
    return _write_figure(lambda path: _orvalis.plot(folder, path, **bound.arguments), out, format)


plot.__signature__ = _plot_signature
plot.__doc__ = _orvalis.plot.__doc__ + """

out may also be a binary file object (io.BytesIO(), a file opened "wb"): the figure's bytes
are written into it in the format given by the keyword format ('png', the default, 'pdf',
'eps' or 'svg'), and out is returned."""

# The classes are shown as orvalis.Load and so on, where users meet them.
for _cls in (Axis, Channel, Load, Procar):
    _cls.__module__ = __name__
del _cls


def _structure_argument(structure):
    """The structure as the core takes it: a path as it is; a pymatgen Structure or an ASE Atoms
    as a dict of its lattice, species and fractional positions. The libraries are imported only
    when such an object is given."""
    if structure is None or isinstance(structure, (str, bytes, _os.PathLike)):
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


def _structure_given(arguments):
    if "structure" in arguments:
        arguments["structure"] = _structure_argument(arguments["structure"])


kpath = _python_function(_orvalis.kpath, prepare=_structure_given)
write_kpoints = _python_function(_orvalis.write_kpoints, prepare=_structure_given)


_add_load_methods(Load)
