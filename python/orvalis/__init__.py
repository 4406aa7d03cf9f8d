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

from ._orvalis import (
    Axis,
    Channel,
    Error,
    Load,
    Procar,
    __version__,
    csv,
    kpath,
    load,
    plot,
    read_procar,
    write_kpoints,
)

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
