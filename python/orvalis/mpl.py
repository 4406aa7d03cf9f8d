"""The band structure (and DOS) of an orvalis.Load drawn into matplotlib Axes, with the choices
of orvalis.plot where they mean something in a figure of one's own.

    import matplotlib.pyplot as plt
    import orvalis, orvalis.mpl
    fig, ax = plt.subplots()
    orvalis.mpl.plot(orvalis.load("examples/model-CsCl"), ax, bands="elemental")

matplotlib is imported when plot() is first called (python3-matplotlib).
"""

import numpy as np

from ._load import _error, _missing

__all__ = ["plot"]

_CHOICES = {
    "bands": ("plain", "elemental", "orbital"),
    "spin": ("both", "up", "down"),
    "kaxis": ("counts", "distance"),
    "panels": ("both", "bands", "dos"),
    "dos": ("total", "elemental", "orbital"),
}


def _check(name, value):
    if value not in _CHOICES[name]:
        words = _CHOICES[name]
        raise _error(name + ": \"" + str(value) + "\" is none of " + ", ".join(words[:-1]) +
                     " or " + words[-1])


def _number(text, name):
    try:
        return float(text)
    except (TypeError, ValueError):
        raise _error(name + ": \"" + str(text) + "\" is not a number") from None


def _band_colours(weights, what):
    """RGB of every band point from its projection weights on 2 (red, blue) or 3 (red, green,
    blue) species or orbital columns, as the figure colours them."""
    n = weights.shape[2]
    if n not in (2, 3):
        noun = "species" if what == "elemental" else "orbital columns"
        raise _error(what + " projections on the bands need 2 or 3 " + noun +
                     "; this calculation has " + str(n))
    rgb = np.zeros(weights.shape[:2] + (3,))
    if n == 2:
        rgb[..., 0], rgb[..., 2] = weights[..., 0], weights[..., 1]
    else:
        rgb[:] = weights
    return np.clip(rgb, 0, 1)


def _runs(count, breaks):
    """The index ranges of the runs of the path (lines are not joined across a break)."""
    edges = [0, *[int(b) for b in breaks if 0 < b < count], count]
    return [(a, b) for a, b in zip(edges, edges[1:]) if b > a]


def _k_axis(load, kaxis):
    """The x of every drawn k-point, the tick places and labels, and the axis caption."""
    if kaxis == "distance":
        if load.kdistance is not None:
            return load.kdistance, load.kdistance_ticks, "k (1/\u00c5)"
        axis = load.true_distance_axis if load.kpath_source == "POINTS.json" else load
        if axis is None:
            raise _error("the k-axis cannot be spaced by true distance: " +
                         load.true_distance_problem)
        positions = axis.positions if axis is not load else load.kpoints
        return np.asarray(positions), np.asarray(axis.distance), ""
    return np.asarray(load.kpoints), np.asarray(load.distance), ""


def _draw_bands(ax, load, bands, spin, kaxis, color, collections):
    x, ticks, caption = _k_axis(load, kaxis)
    channels = [(load, "-")]
    if load.spin_down is not None:
        channels = {"both": [(load, "-"), (load.spin_down, "--")], "up": [(load, "-")],
                    "down": [(load.spin_down, "--")]}[spin]
    for channel, style in channels:
        energies = np.asarray(channel.bands)
        colours = None
        if bands != "plain":
            weights = channel.species_weights if bands == "elemental" else channel.orbital_weights
            colours = _band_colours(np.asarray(weights), bands)
        for a, b in _runs(len(x), load.breaks):
            if colours is None:
                ax.plot(x[a:b], energies[:, a:b].T, style, color=color, linewidth=1)
                continue
            for band in range(energies.shape[0]):
                points = np.column_stack([x[a:b], energies[band, a:b]])
                segments = np.stack([points[:-1], points[1:]], axis=1)
                mid = (colours[band, a:b - 1] + colours[band, a + 1:b]) / 2
                ax.add_collection(collections.LineCollection(segments, colors=mid, linewidths=2,
                                                             linestyles=style))
    ax.set_xlim(x[0], x[-1])
    ax.set_xticks(ticks)
    ax.set_xticklabels(load.ticks)  # the "$...$" of a tick is mathtext
    for t in ticks[1:-1]:
        ax.axvline(t, color="0.6", linewidth=0.5)
    ax.axhline(0, color="0.6", linewidth=0.5, linestyle=":")
    if caption:
        ax.set_xlabel(caption)
    ax.set_ylabel("Energy / eV")


def _draw_dos(ax, load, dos, spin, ymax):
    grid = np.asarray(load.energy_grid)
    channels = [(load, 1)]
    if load.spin_down is not None:
        channels = {"both": [(load, 1), (load.spin_down, -1)], "up": [(load, 1)],
                    "down": [(load.spin_down, -1)]}[spin]
    largest = 0.0
    for channel, sign in channels:
        ax.plot(sign * np.asarray(channel.dos_total), grid, color="black", linewidth=1,
                label="Total" if sign > 0 else None)
        largest = max(largest, float(np.max(channel.dos_total, initial=0)))
        if dos != "total":
            curves = channel.dos_species if dos == "elemental" else channel.dos_orbitals
            names = load.species if dos == "elemental" else load.orbital_names
            for i, (name, curve) in enumerate(zip(names, np.asarray(curves))):
                ax.plot(sign * curve, grid, color="C" + str(i), linewidth=1,
                        label=name if sign > 0 else None)
    top = 1.1 * largest if str(ymax) == "auto" else _number(ymax, "ymax")
    ax.set_xlim(-top if len(channels) == 2 else 0, top)
    ax.set_xlabel("DOS")
    if dos != "total" or len(channels) == 2:
        ax.legend(fontsize="small")


def plot(load, ax=None, *, bands="plain", spin="both", kaxis=None, panels="bands", dos="total",
         ymax="2", dos_ax=None, color="black"):
    """Draws the bands of `load` (an orvalis.Load) into the matplotlib Axes `ax` (a new figure's
    when None) and returns it.

    bands: 'plain' (in `color`), 'elemental' or 'orbital' (coloured by 2 or 3 species or orbital
    columns, red-blue or red-green-blue). spin: 'both', 'up' or 'down' for a spin-polarised
    run, spin down dashed. kaxis: 'counts' (None) or 'distance', the true distance along the
    path, in 1/Angstrom when the structure file gives the lattice. The energy axis spans the
    Load's window (load.window), relative to the VBM.

    panels: 'bands' (the default), 'both' (the DOS beside the bands, in `dos_ax` or a panel
    added at the right of `ax` sharing its energy axis) or 'dos' (the DOS alone in `ax`).
    dos: 'total', 'elemental' or 'orbital'; ymax: the maximum DOS, a number or 'auto'. Spin
    down's DOS is mirrored to the left. Raises orvalis.Error for a value it does not take.
    """
    try:
        import matplotlib.collections as collections
        import matplotlib.pyplot as pyplot
    except ImportError as e:
        raise _missing("matplotlib", "python3-matplotlib", "orvalis.mpl.plot()") from e
    _check("bands", bands)
    _check("spin", spin)
    _check("panels", panels)
    _check("dos", dos)
    if kaxis is not None:
        _check("kaxis", kaxis)
    if ax is None:
        ax = pyplot.figure().add_subplot()
    emin, emax = (_number(t, n) for t, n in zip(load.window[:2], ("emin", "emax")))
    if panels == "dos":
        _draw_dos(ax, load, dos, spin, ymax)
        ax.set_ylim(emin, emax)
        ax.set_ylabel("Energy / eV")
        return ax
    _draw_bands(ax, load, bands, spin, kaxis or "counts", color, collections)
    ax.set_ylim(emin, emax)
    if panels == "both":
        if dos_ax is None:
            from mpl_toolkits.axes_grid1 import make_axes_locatable

            dos_ax = make_axes_locatable(ax).append_axes("right", size="30%", pad=0.1, sharey=ax)
        _draw_dos(dos_ax, load, dos, spin, ymax)
        dos_ax.tick_params(labelleft=False)
        dos_ax.set_ylim(emin, emax)
    return ax
