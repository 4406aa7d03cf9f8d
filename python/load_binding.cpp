// orvalis.load: what the Load of a calculation folder finds, as numpy arrays over the Load's own
// record.
#include <pybind11/stl.h>

#include <filesystem>
#include <optional>

#include "analysis/contcar.hpp"
#include "analysis/kaxis.hpp"
#include "analysis/structure.hpp"
#include "bindings.hpp"
#include "common/error.hpp"
#include "common/paths.hpp"
#include "option_args.hpp"
#include "session/calculation_folder.hpp"
#include "session/load_summary.hpp"
#include "session/option_table.hpp"
#include "session/plot_choices.hpp"

namespace orvalis::python {

namespace {

// One completed Load (one spin channel of it). The arrays it hands out are read-only views of
// the record, which stays alive as long as this object or any of those arrays.
struct LoadHandle {
    // Owner of the numbers: view() passes this pointer along with each data address, so an array
    // made from it holds a share of the record. The getters follow it without a null test, so
    // whoever builds a LoadHandle must set it, as load(), from_state() and the spin_down getter
    // do.
    std::shared_ptr<const LoadResult> load;
    // The folder as text, used to find the structure file and shown by __repr__. It is pickled as
    // bytes, and unpickling does not look at the folder again.
    std::string folder;
    // The folder's structure (its lattice gives the k-axis in 1/Angstrom); null when it cannot
    // be read, and `structure_problem` says why.
    std::shared_ptr<const Structure> structure;
    // Can be set while `structure` is not null: when only the lattice could be read, the structure
    // has no positions and this text tells why. Test `structure` for the lattice and its positions
    // for the ions, not this text.
    std::string structure_problem;
};

// The structure of the folder: CONTCAR, else POSCAR.
void read_structure_of(LoadHandle& h) {
    // The error_code overload reports a failed lookup as false instead of throwing, so a path that
    // cannot be examined counts as absent.
    auto exists = [](const std::string& p) {
        std::error_code e;
        return std::filesystem::exists(p, e);
    };
    // CONTCAR stays the choice when neither file exists, so the failed read, and the problem it
    // reports, is about CONTCAR. POSCAR is taken only when it exists and CONTCAR does not.
    std::string path = join_path(h.folder, "CONTCAR");
    if (!exists(path) && exists(join_path(h.folder, "POSCAR")))
        path = join_path(h.folder, "POSCAR");
    // Two attempts, the second smaller than the first. A full read leaves structure_problem empty;
    // a failed one records the problem and then tries the lattice alone. An orvalis Error from
    // either attempt stays inside this function, so a faulty structure file does not make the Load
    // fail here.
    try {
        h.structure = std::make_shared<const Structure>(read_structure(path));
    } catch (const Error& e) {
        // Stored before the second attempt, so the reason for the missing positions is kept even
        // when the lattice is then read.
        h.structure_problem = e.what();
        // A file whose lattice can be read still gives the k-axis in 1/Angstrom.
        try {
            // Only the file name and the lattice are filled. The empty positions are what the
            // `positions` getter tests to give None, while `lattice` and `reciprocal_lattice`
            // still answer. If this read throws too, `structure` stays null and the first message
            // stands.
            Structure lattice_only;
            lattice_only.file = path;
            lattice_only.lattice = read_lattice_vectors(path);
            h.structure = std::make_shared<const Structure>(std::move(lattice_only));
        } catch (const Error&) {
        }
    }
}

// A 3 x 3 array of `rows`.
py::array_t<double> matrix(const Mat3& rows) {
    // A new array that owns its nine numbers, so unlike the views it can be changed in Python
    // without touching the structure. Row i is vector i: out(1, 2) is the third component of the
    // second vector.
    py::array_t<double> a({3, 3});
    auto out = a.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < 3; ++i)
        for (py::ssize_t j = 0; j < 3; ++j) out(i, j) = rows[i][j];
    return a;
}

// The pickled form is a tuple of five: the format number 1, the folder, the record, the structure
// (None when null) and the structure's problem. from_state() reads the same places by index, so a
// change of order or length must be made in both, with a new format number.
py::tuple state_of(const LoadHandle& h) {
    return py::make_tuple(1, py::bytes(h.folder), load_state(*h.load), structure_state(h.structure),
                          py::bytes(h.structure_problem));
}

// The size is tested first, so that t[0] is looked at only in a tuple of the right length. A tuple
// of five with another leading number is refused with the same message, before any field is read.
LoadHandle from_state(const py::tuple& t) {
    if (t.size() != 5 || t[0].cast<int>() != 1)
        throw Error("a pickled Load of another version of orvalis cannot be read");
    LoadHandle h;
    // pybind11's std::string conversion takes Python bytes unchanged, so a folder name that is not
    // UTF-8 survives the round trip.
    h.folder = t[1].cast<std::string>();
    // The restored record has an owner of its own. Views taken from the unpickled Load therefore
    // hold this record, not the one that was pickled.
    h.load = load_from_state(t[2]);
    h.structure = structure_from_state(t[3]);
    h.structure_problem = t[4].cast<std::string>();
    return h;
}

using Shape = std::vector<py::ssize_t>;

// `v` must belong to the record h.load points to: the array keeps that record alive, not the
// vector. A local or temporary vector passed here would leave the array pointing at freed memory;
// use rows() or indices() style copies for such data.
py::array_t<double> view(const LoadHandle& h, const std::vector<double>& v, Shape shape) {
    return array_over<double>(h.load, v.data(), std::move(shape), false);
}

// The data is one flat run with the second index moving fastest. In a 2 x 3 array, element (1, 2)
// is number 1 * 3 + 2 = 5 of a.data.
py::array_t<double> view2(const LoadHandle& h, const Array2& a) {
    return view(h, a.data, {static_cast<py::ssize_t>(a.n0), static_cast<py::ssize_t>(a.n1)});
}

// As view2() with one more index: element (b, k, s) is number (b * n1 + k) * n2 + s. With n1 = 4
// and n2 = 3, element (1, 2, 0) is number (4 + 2) * 3 = 18.
py::array_t<double> view3(const LoadHandle& h, const Array3& a) {
    return view(h, a.data,
                {static_cast<py::ssize_t>(a.n0), static_cast<py::ssize_t>(a.n1),
                 static_cast<py::ssize_t>(a.n2)});
}

// The length comes from the vector itself, so an empty vector gives an array of shape (0,).
py::array_t<double> view1(const LoadHandle& h, const std::vector<double>& v) {
    return view(h, v, {static_cast<py::ssize_t>(v.size())});
}

// Curves of one length each (per species, per orbital column) as rows of one array; the Load
// keeps them apart, so they are copied.
py::array_t<double> rows(const std::vector<std::vector<double>>& curves, std::size_t length) {
    // Each curve must hold at least `length` numbers, because curves[r][i] is read without a
    // bounds test. The callers pass the size of Energy_DOS, one number per bin. With no curves the
    // result has shape (0, length), so its second dimension still tells the number of bins.
    py::array_t<double> a(
        {static_cast<py::ssize_t>(curves.size()), static_cast<py::ssize_t>(length)});
    auto out = a.mutable_unchecked<2>();
    for (std::size_t r = 0; r < curves.size(); ++r)
        for (std::size_t i = 0; i < length; ++i)
            out(static_cast<py::ssize_t>(r), static_cast<py::ssize_t>(i)) = curves[r][i];
    return a;
}

// A copy, because the record keeps unsigned std::size_t while the array holds signed integers of
// numpy's index type. The result can be used directly to index the k-point arrays, and changing it
// does not alter the Load.
py::array_t<py::ssize_t> indices(const std::vector<std::size_t>& v) {
    py::array_t<py::ssize_t> a(static_cast<py::ssize_t>(v.size()));
    auto out = a.mutable_unchecked<1>();
    for (std::size_t i = 0; i < v.size(); ++i)
        out(static_cast<py::ssize_t>(i)) = static_cast<py::ssize_t>(v[i]);
    return a;
}

// The key names are part of the Python interface: the docs of spin_edges promise exactly 'vbm',
// 'cbm' and 'gap'.
py::dict edges(const BandGap& g) {
    py::dict d;
    d["vbm"] = g.vbm;
    d["cbm"] = g.cbm;
    d["gap"] = g.gap;
    return d;
}

// Serves both the DOS run and the band run; the caller picks the pair. Entry 0 is spin up and
// entry 1 spin down, the same order own_edges() relies on when it takes entry 1 for the spin-down
// channel.
py::object spin_edges(const LoadHandle& h, const std::array<BandGap, 2>& e) {
    if (h.load->spins != 2) return py::none();
    py::dict d;
    d["up"] = edges(e[0]);
    d["down"] = edges(e[1]);
    return d;
}

// The k-axis spaced by true reciprocal distance, as a small record of its own.
struct Axis {
    // The labels are a copy, while the arrays below are Python objects. Made by axis_of(),
    // `distance` and `positions` are views that keep the Load's record alive for as long as the
    // Axis lives; after unpickling they no longer refer to a Load.
    std::vector<std::string> ticks;
    py::array_t<double> distance, positions;
    py::array_t<py::ssize_t> breaks;
};

// The band edges a Load object gives: those of the whole Load (both channels of a
// spin-polarised run), or the channel's own on the spin-down channel. `band`: of the band run,
// else of the DOS run.
BandGap own_edges(const LoadHandle& h, bool band) {
    // Four cases from two questions. On the spin-down channel, entry 1 of the per-channel edges is
    // used; otherwise the edges stored for the whole record. The braces fill BandGap by position,
    // so the order gap, vbm, cbm must match its declaration: with gap 1.5, vbm 2.0 and cbm 3.5 the
    // result is {1.5, 2.0, 3.5}.
    const LoadResult& l = *h.load;
    if (is_spin_down_channel(l)) return band ? l.band_spin_edges[1] : l.spin_edges[1];
    return band ? BandGap{l.band_gap, l.band_vbm, l.band_cbm} : BandGap{l.gap, l.vbm, l.cbm};
}

// `a` must be part of h's record, since view1() ties its arrays to h.load. The ticks and breaks
// are copied and have no such need.
Axis axis_of(const LoadHandle& h, const BandAxis& a) {
    return {a.ticks, view1(h, a.distance), view1(h, a.positions), indices(a.breaks)};
}

// Works in two halves. First the Python arguments are turned into C++ values, which needs the
// interpreter lock; then, with the lock released, the folder is loaded, reduced to the groups if
// asked, and its structure read. An Error thrown on the way leaves no half-made Load behind,
// because the handle is returned only at the end.
LoadHandle load(py::object folder, py::object emin, py::object emax, py::object eres,
                py::object dos_folder, const std::string& zero,
                const std::optional<std::string>& project) {
    LoadOptions options;
    // None leaves options.dos_folder at its default, which stands for the calculation folder
    // itself.
    if (!dos_folder.is_none()) options.dos_folder = path_text(dos_folder);
    options.zero = chosen_word(option_row("--zero"), zero, "zero");
    EnergyTexts window;
    // The window is passed on as texts, not numbers, so a number given in Python and a text typed
    // into an entry take the same path through the loader. The names "emin", "emax" and "eres" go
    // along to identify the argument.
    window.min_energy = entry_text(emin, "emin");
    window.max_energy = entry_text(emax, "emax");
    window.resolution = entry_text(eres, "eres");
    LoadHandle h;
    h.folder = path_text(folder);
    // None and an empty text both mean no groups, so project="" gives the same Load as leaving the
    // argument out.
    const bool groups = project && !project->empty();
    // From here until the function returns, other Python threads can run, so no Python object may
    // be created, read or copied below this line. If something below throws, the destructor takes
    // the lock back before pybind11 turns the exception into a Python one.
    py::gil_scoped_release unlocked;
    // The projections of every state are asked for only when groups are wanted, since the group
    // step below works from them. Without groups they would only take up memory.
    options.projections = groups;
    h.load = std::make_shared<const LoadResult>(open_and_load(h.folder, window, options));
    // This has to follow the load: the project text is resolved against the loaded record. The
    // assignment then replaces the handle's pointer, so the arrays given out later belong to the
    // record with the groups.
    if (groups) {
        // The groups' curves and weights; the full projections are let go with the Load.
        ViewOptions view;
        view.groups = projection_groups_of(*h.load, *project);
        h.load = load_view(h.load, view);
    }
    // Last, because it needs only h.folder and reports its trouble through structure_problem; a
    // failed load does not reach it.
    read_structure_of(h);
    return h;
}

}  // namespace

// Gives the other bindings the record behind a Python Load, since LoadHandle itself is visible
// only in this source file. The returned pointer is a share of its own, so the record stays valid
// even if the Python object goes away. pybind11 throws when `load` is an object of another type.
std::shared_ptr<const LoadResult> load_record(py::handle load) {
    return load.cast<const LoadHandle&>().load;
}

// Registers both classes and the load function with the module. The Axis and Load classes must be
// registered before a getter returns one, because py::cast looks the type up when it is called.
void bind_load(py::module_& m) {
    py::class_<Axis>(m, "Axis", "A k-axis of the band plot.")
        .def(py::pickle(
            [](const Axis& a) {
                // The arrays are handed over as Python objects and pickled by numpy with their
                // contents, so an Axis can be pickled without its Load.
                return py::make_tuple(a.ticks, a.distance, a.positions, a.breaks);
            },
            [](const py::tuple& t) {
                // An Axis carries no format number, so the length is the only mark of its form. A
                // change that keeps four entries would not be noticed here.
                if (t.size() != 4) throw Error("a pickled Axis of another version cannot be read");
                return Axis{t[0].cast<std::vector<std::string>>(), t[1].cast<py::array_t<double>>(),
                            t[2].cast<py::array_t<double>>(),
                            t[3].cast<py::array_t<py::ssize_t>>()};
            }))
        .def_readonly("ticks", &Axis::ticks, "Tick labels (\"$\\\\Gamma$\", \"X\", ...).")
        .def_readonly("distance", &Axis::distance, "Tick positions, 0..1.")
        .def_readonly("positions", &Axis::positions, "The position of every drawn k-point, 0..1.")
        .def_readonly("breaks", &Axis::breaks,
                      "Indices of the k-points where a new run of the path starts.");

    using H = LoadHandle;
    // No constructor is bound: a Load comes from load(), from unpickling or from the spin_down
    // getter, which all fill the record. Array getters build a new numpy object on each access;
    // for the views that is cheap, but the getters that use rows(), indices() or matrix() copy
    // each time.
    py::class_<H>(m, "Load",
                  "What the Load of a calculation folder finds, as orvalis-cli info and the\n"
                  "figure use it.\n"
                  "\n"
                  "Band edges are in eV before the shift, as the files give them; every energy\n"
                  "array is relative to the valence-band maximum of the DOS run (the zero of the\n"
                  "figure). Arrays are read-only views of the Load (no copy); use .copy() to\n"
                  "change one. Band arrays are indexed band first, then drawn k-point. For a\n"
                  "spin-polarised run this object holds spin up and `spin_down` a Load of the\n"
                  "same shape for spin down, on the same zero, k-axis and energy grid.")
        .def_readonly("folder", &H::folder, "The calculation folder.")
        .def_property_readonly(
            "window", [](const H& h) { return h.load->list_energy; },
            "The texts of the energy window: (emin, emax, eres).")
        // Band edges: of the Load over both channels, or, on `spin_down`, of that channel alone
        // (as its summary gives them).
        .def_property_readonly(
            "vbm", [](const H& h) { return own_edges(h, false).vbm; },
            "Valence-band maximum of the DOS run, eV (over both channels when spins == 2; of\n"
            "the channel alone on `spin_down`, whose arrays keep the Load's zero).")
        .def_property_readonly(
            "cbm", [](const H& h) { return own_edges(h, false).cbm; },
            "Conduction-band minimum of the DOS run, eV.")
        .def_property_readonly(
            "gap", [](const H& h) { return own_edges(h, false).gap; }, "cbm - vbm, eV.")
        .def_property_readonly(
            "band_vbm", [](const H& h) { return own_edges(h, true).vbm; },
            "Valence-band maximum of the band run, eV.")
        .def_property_readonly(
            "band_cbm", [](const H& h) { return own_edges(h, true).cbm; },
            "Conduction-band minimum of the band run, eV.")
        .def_property_readonly(
            "band_gap", [](const H& h) { return own_edges(h, true).gap; },
            "band_cbm - band_vbm, eV; the gap `summary` gives.")
        .def_property_readonly(
            "spin_edges", [](const H& h) { return spin_edges(h, h.load->spin_edges); },
            "Each channel's own edges of the DOS run, {'up': {'vbm', 'cbm', 'gap'},\n"
            "'down': {...}}, when spins == 2; else None.")
        .def_property_readonly(
            "band_spin_edges", [](const H& h) { return spin_edges(h, h.load->band_spin_edges); },
            "The same for the band run.")
        // What was read.
        .def_property_readonly(
            "spins", [](const H& h) { return h.load->spins; },
            "1, or 2 when both PROCAR files hold the spin-down channel too.")
        .def_property_readonly(
            "noncollinear", [](const H& h) { return h.load->noncollinear; },
            "A non-collinear run (the total block of each band was read).")
        .def_property_readonly(
            "band_layout", [](const H& h) { return h.load->band_layout; },
            "What the reader found in PROCAR_band (\"LORBIT = 11\", ...).")
        .def_property_readonly(
            "dos_layout", [](const H& h) { return h.load->dos_layout; },
            "What the reader found in PROCAR_DOS.")
        .def_property_readonly(
            "run_differences", [](const H& h) { return h.load->run_differences; },
            "What differs between the band and DOS runs without making the result wrong, one\n"
            "text each (\"orbital columns: ...\", \"spin channels: ...\", \"non-collinear: "
            "...\");\n"
            "empty when the two files agree.")
        .def_property_readonly(
            "species", [](const H& h) { return h.load->species; },
            "Species names of CONTCAR line 6.")
        .def_property_readonly(
            "species_counts", [](const H& h) { return h.load->species_counts; },
            "Ions per species, CONTCAR line 7.")
        .def_property_readonly(
            "orbital_names", [](const H& h) { return h.load->Band.orbital_names; },
            "The orbital columns (['s', 'p', 'd'], ...).")
        .def_property_readonly(
            "summary", [](const H& h) { return summary_line(*h.load); },
            "The line of the main window's status bar and of orvalis-cli info: the band gap,\n"
            "direct or indirect, where VBM and CBM lie, the spin channels, the ticks' source.")
        // Where the data came from and the zero of energy.
        .def_property_readonly(
            "band_source", [](const H& h) { return h.load->origin.band_source; },
            "The file the bands were read from (\"PROCAR_band\", \"vasprun.xml\", ...).")
        .def_property_readonly(
            "dos_source", [](const H& h) { return h.load->origin.dos_source; },
            "The file the DOS run was read from (\"PROCAR_DOS\", \"DOSCAR + EIGENVAL\", ...).")
        .def_property_readonly(
            "efermi",
            [](const H& h) -> py::object {
                // Tests whether a value is present, not whether it is nonzero: a Fermi energy of
                // 0.0 eV comes out as 0.0 and only a missing one as None.
                if (!h.load->origin.efermi) return py::none();
                return py::float_(*h.load->origin.efermi);
            },
            "The Fermi energy of the DOS run, eV; None when no file gives it.")
        .def_property_readonly(
            "zero", [](const H& h) { return h.load->origin.zero; },
            "'vbm' or 'efermi': the energy subtracted from every energy array.")
        .def_property_readonly(
            "zero_energy", [](const H& h) { return h.load->origin.zero_energy; },
            "The value of the zero of energy, eV.")
        .def_property_readonly(
            "metal", [](const H& h) { return h.load->origin.metal; },
            "Some band of the DOS run holds both occupied and empty states.")
        // The k-axis.
        .def_property_readonly(
            "kpath_source", [](const H& h) { return kpath_source_name(h.load->kpath_source); },
            "Where the ticks came from: \"POINTS.json\", \"line-mode KPOINTS\" or\n"
            "\"labelled KPOINTS\".")
        .def_property_readonly(
            "ticks", [](const H& h) { return h.load->ticks; },
            "Tick labels of the k-axis (\"$\\\\Gamma$\", \"X\", \"M$\\\\mid$ R\", ...).")
        .def_property_readonly(
            "distance", [](const H& h) { return view1(h, h.load->distance); },
            "Tick positions, 0..1, shape (ticks,).")
        .def_property_readonly(
            "kpoints", [](const H& h) { return view1(h, h.load->Band.kpts); },
            "The k-axis position of every drawn k-point, 0..1, shape (kpoints,).")
        .def_property_readonly(
            "breaks", [](const H& h) { return indices(h.load->breaks); },
            "Indices into `kpoints` where a new run of the path starts (band lines are not\n"
            "joined across them).")
        .def_property_readonly(
            "kpoints_band_file", [](const H& h) { return h.load->kpoints_band_file; },
            "The k-points in PROCAR_band (more than drawn in a hybrid-functional run).")
        .def_property_readonly(
            "true_distance_axis",
            [](const H& h) -> py::object {
                // The optional axis lies inside the record, which is what axis_of() needs for its
                // views. When it is absent, true_distance_problem may hold the reason.
                if (!h.load->true_distance_axis) return py::none();
                return py::cast(axis_of(h, *h.load->true_distance_axis));
            },
            "For Orvalis' own k-paths (spaced by count), the same path spaced by its true\n"
            "reciprocal distance from CONTCAR's lattice, as an Axis; None for files of other\n"
            "tools (spaced by distance already) or when the lattice cannot be read.")
        .def_property_readonly(
            "true_distance_problem", [](const H& h) { return h.load->true_distance_problem; },
            "Why true_distance_axis is None for Orvalis' own k-paths; \"\" otherwise.")
        // The band run.
        .def_property_readonly(
            "bands", [](const H& h) { return view2(h, h.load->Band.energy); },
            "Band energies relative to the VBM, eV, shape (bands, kpoints).")
        .def_property_readonly(
            "occupations", [](const H& h) { return view2(h, h.load->Band.occ); },
            "Occupations of the band run, shape (bands, kpoints).")
        .def_property_readonly(
            "kpoint_coordinates",
            [](const H& h) {
                // The coordinates are a vector of three-number arrays, which lie one after another
                // in memory, so the first one's address serves as the start of an (n, 3) array.
                // The third coordinate of k-point 2 is number 2 * 3 + 2 = 8. front() must not be
                // called on an empty vector, hence the null pointer with shape (0, 3).
                const auto& c = h.load->Band.coord;
                return array_over<double>(h.load, c.empty() ? nullptr : c.front().data(),
                                          {static_cast<py::ssize_t>(c.size()), 3}, false);
            },
            "Coordinates of the drawn k-points, reciprocal lattice units, shape (kpoints, 3).")
        .def_property_readonly(
            "species_weights", [](const H& h) { return view3(h, h.load->contrib); },
            "Projection weights per species (the projections divided by their Euclidean\n"
            "norm, as the bands are coloured), shape (bands, kpoints, species).")
        .def_property_readonly(
            "orbital_weights", [](const H& h) { return view3(h, h.load->contrib_orbital); },
            "Projection weights per orbital column, shape (bands, kpoints, orbital columns).")
        .def_property_readonly(
            "group_names", [](const H& h) { return h.load->group_names; },
            "The projection groups of load(..., project=...), as written; [] without them.")
        .def_property_readonly(
            "group_projections", [](const H& h) { return view3(h, h.load->band_groups); },
            "Per band, k-point and group the group's projection on the band run, shape\n"
            "(bands, kpoints, groups).")
        .def_property_readonly(
            "group_weights", [](const H& h) { return view3(h, h.load->contrib_group); },
            "The groups' projection weights (divided by their Euclidean norm), shape\n"
            "(bands, kpoints, groups).")
        .def_property_readonly(
            "dos_groups",
            [](const H& h) { return rows(h.load->group_DOS, h.load->Energy_DOS.size()); },
            "DOS histogram per projection group, shape (groups, bins).")
        // The DOS run.
        .def_property_readonly(
            "energy_grid", [](const H& h) { return view1(h, h.load->Energy_DOS); },
            "Centres of the DOS bins, eV relative to the VBM, shape (bins,).")
        .def_property_readonly(
            "dos_total", [](const H& h) { return view1(h, h.load->DOS.totDOS_DOS); },
            "Total DOS histogram (projection x k-point weight summed per bin), shape (bins,).")
        .def_property_readonly(
            "dos_species",
            [](const H& h) { return rows(h.load->partial_DOS, h.load->Energy_DOS.size()); },
            "DOS histogram per species, shape (species, bins).")
        .def_property_readonly(
            "dos_orbitals",
            [](const H& h) { return rows(h.load->orbital_DOS, h.load->Energy_DOS.size()); },
            "DOS histogram per orbital column, shape (orbital columns, bins).")
        .def_property_readonly(
            "dos_energies", [](const H& h) { return view2(h, h.load->DOS.energy); },
            "State energies of the DOS run relative to the VBM, eV, shape (bands, kpoints).")
        .def_property_readonly(
            "dos_weights", [](const H& h) { return view1(h, h.load->DOS.weight); },
            "K-point weights of the DOS run, shape (kpoints,).")
        .def_property_readonly(
            "spin_down",
            [](const H& h) -> py::object {
                // Wraps the other channel's record in a handle of its own, with the same folder
                // and the same shared structure. Its views keep the spin-down record alive by
                // themselves. Each access makes a new Python object, so two results are equal in
                // content but not identical under `is`.
                if (!h.load->spin_down) return py::none();
                return py::cast(H{h.load->spin_down, h.folder, h.structure, h.structure_problem});
            },
            "The spin-down channel of a spin-polarised run as a Load of the same shape;\n"
            "None for a run with one channel.")
        // The structure and the projections of every state.
        .def_property_readonly(
            "lattice",
            [](const H& h) -> py::object {
                // Tests only the pointer, so a structure of which just the lattice was read still
                // gives an answer here.
                if (!h.structure) return py::none();
                return matrix(h.structure->lattice.a);
            },
            "The lattice vectors of the structure file (CONTCAR, else POSCAR) in Angstrom, one\n"
            "per row, shape (3, 3); None when it cannot be read (see structure_problem).")
        .def_property_readonly(
            "reciprocal_lattice",
            [](const H& h) -> py::object {
                // Computed from the lattice on each access and returned as a new array. It has the
                // same condition as `lattice`: either both are None or neither is.
                if (!h.structure) return py::none();
                return matrix(reciprocal_lattice(h.structure->lattice.a));
            },
            "The reciprocal lattice vectors b1, b2, b3 in 1/Angstrom with the factor 2 pi, one\n"
            "per row (a k-point's wave vector is its kpoint_coordinates @ reciprocal_lattice);\n"
            "None without a structure.")
        .def_property_readonly(
            "positions",
            [](const H& h) -> py::object {
                // Empty positions mean that only the lattice was read, so the answer is None
                // rather than an array of shape (0, 3).
                if (!h.structure || h.structure->positions.empty()) return py::none();
                const auto& p = h.structure->positions;
                // The owner is h.structure, not h.load, because the positions live in the
                // structure. Such an array stays valid after the Load is gone, and it does not
                // keep the larger record in memory.
                return array_over<double>(h.structure, p.empty() ? nullptr : p.front().data(),
                                          {static_cast<py::ssize_t>(p.size()), 3}, false);
            },
            "Fractional positions of the ions of the structure file in species order, shape\n"
            "(ions, 3); None when the file cannot be read as a structure.")
        .def_readonly("structure_problem", &H::structure_problem,
                      "Why the structure file cannot be read (positions is None, and lattice too\n"
                      "when its lines 2 to 5 are faulty); \"\" when it was read.")
        .def_property_readonly(
            "projections",
            [](const H& h) -> py::object {
                // Three outcomes: None when the Load kept no projections, a view when they are
                // stored as doubles, and a newly unpacked array when they are stored packed.
                const Projections& p = h.load->Band.projections;
                if (p.empty()) return py::none();
                // The order is band, k-point, ion, orbital column, for the view and the unpacked
                // array alike, so Python code cannot tell by the shape which form was stored.
                const Shape shape{static_cast<py::ssize_t>(p.n0), static_cast<py::ssize_t>(p.n1),
                                  static_cast<py::ssize_t>(p.n2), static_cast<py::ssize_t>(p.n3)};
                if (!p.is_packed()) return view(h, p.doubles, shape);
                // Packed: a new array of the same numbers as doubles.
                py::array_t<double> a(shape);
                // Each state is unpacked straight into its own stretch of the new array, p.row()
                // numbers long. With rows of 27 numbers, state 2 starts at number 54. Since this
                // is repeated on every access, code that reads the projections in a loop should
                // keep the array in a variable.
                for (std::size_t s = 0; s < p.states(); ++s)
                    p.state(s, a.mutable_data() + s * p.row());
                // Makes the copy read-only like the views. This must come after the filling,
                // because mutable_data() throws on an array that is not writeable.
                a.attr("flags").attr("writeable") = false;
                return a;
            },
            "The projection of every state of the band run on every ion and orbital column, as\n"
            "the file gives them, shape (bands, kpoints, ions, orbital columns), when the Load\n"
            "kept them (for projection groups); else None.")
        // Pickled by its record (every array and setting), not by its folder: the copy needs
        // neither the files nor a new Load.
        .def(py::pickle(&state_of, &from_state))
        .def("__repr__", [](const H& h) {
            return "<orvalis.Load " + h.folder + ": " + summary_line(*h.load) + ">";
        });

    // The arguments after the doc text must stand in the order of load()'s parameters, since
    // pybind11 pairs names and parameters by position. Swapping two of them would pass values to
    // the wrong parameter without a compile error.
    def_with_signature(
        m, "load", &load, "Load",
        "Open File and Load of a calculation folder (CONTCAR, KPOINTS, PROCAR_band,\n"
        "PROCAR_DOS and POINTS.json, or a KPOINTS that gives the path itself; or a folder as\n"
        "VASP leaves it: vasprun.xml, PROCAR, EIGENVAL, DOSCAR), as the desktop\n"
        "program and orvalis-cli info do. `dos_folder`: the folder of the DOS run (default\n"
        "the folder itself); `zero`: 'vbm' or 'efermi', the energy subtracted. The energy window "
        "(eV) may be given as numbers or\n"
        "as the texts typed into the entries. Raises orvalis.Error naming the file, the line\n"
        "and the problem. `project` names projection groups (\"Mo.d,S.p\", as orvalis-cli\n"
        "--project): the Load then gives group_names, group_projections, group_weights\n"
        "and dos_groups; an unknown species, ion or column raises orvalis.Error.",
        py::arg("folder"), option_arg("emin", "--emin"), option_arg("emax", "--emax"),
        option_arg("eres", "--eres"), option_arg("dos_folder", "--dos-folder"),
        option_arg("zero", "--zero"), option_arg("project", "--project"));
}

}  // namespace orvalis::python
