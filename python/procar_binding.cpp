// orvalis.read_procar: one PROCAR file as numpy arrays, one Channel per spin channel.
#include <pybind11/stl.h>

#include "analysis/procar_reader.hpp"
#include "bindings.hpp"
#include "common/error.hpp"

namespace orvalis::python {

namespace {

// One spin channel of a PROCAR file. The arrays view the record the reader filled (no copy);
// the record lives as long as any of them.
struct Channel {
    std::string file;
    // Filled by channel_of, these share one Energy record; rebuilt by channel_from_state, they are
    // separate arrays from the pickle, so code must not count on a common owner.
    py::array energies, occupations, kpoint_coordinates, weights, total, ions, orbitals;
    py::object mz_total = py::none();
    py::object projections = py::none();
    std::vector<std::string> orbital_names;
};

struct ProcarRecord {
    // A Python list rather than a C++ vector, so reading `channels` hands out the same list each
    // time instead of converting it anew. Creating or changing a record therefore needs the GIL.
    py::list channels;  // of Channel
    bool noncollinear = false;
    std::string layout;
};

// channel_of passes the address of the first coordinate as the base of an (n, 3) array, so row i
// must start 3 * i doubles in; padding in std::array would shift every row after the first.
static_assert(sizeof(std::array<double, 3>) == 3 * sizeof(double),
              "k-point coordinates are viewed as rows of three doubles");

// Moves the record to the heap under shared ownership and hands that owner to each view, so the
// vectors must not be resized or reassigned once a view has taken their address.
Channel channel_of(Energy&& record) {
    auto e = std::make_shared<Energy>(std::move(record));
    const auto nb = static_cast<py::ssize_t>(e->nb()), nk = static_cast<py::ssize_t>(e->nk());
    auto over = [&](const std::vector<double>& v, std::vector<py::ssize_t> shape) {
        return array_over<double>(e, v.data(), std::move(shape), true);
    };
    Channel c;
    c.file = e->file;
    c.energies = over(e->energy.data, {nb, nk});
    c.occupations = over(e->occ.data, {nb, nk});
    c.total = over(e->totDOS.data, {nb, nk});
    // front() of an empty vector is undefined, so a record without coordinates gives a null
    // pointer with shape (0, 3).
    c.kpoint_coordinates =
        array_over<double>(e, e->coord.empty() ? nullptr : e->coord.front().data(),
                           {static_cast<py::ssize_t>(e->coord.size()), 3}, true);
    c.weights = over(e->weight, {static_cast<py::ssize_t>(e->weight.size())});
    c.ions = over(e->DOS_elements.data, {nb, nk, static_cast<py::ssize_t>(e->ni())});
    c.orbitals = over(e->DOS_orbitals.data, {nb, nk, static_cast<py::ssize_t>(e->no())});
    if (!e->mz_total.data.empty()) c.mz_total = over(e->mz_total.data, {nb, nk});
    // The PROCAR readers hold the projections as doubles, viewed as they are.
    Projections& full = e->projections;
    // The view below takes the address of full.doubles, so the conversion has to come first.
    full.to_doubles();
    if (!full.empty())
        c.projections = over(
            full.doubles, {static_cast<py::ssize_t>(full.n0), static_cast<py::ssize_t>(full.n1),
                           static_cast<py::ssize_t>(full.n2), static_cast<py::ssize_t>(full.n3)});
    c.orbital_names = e->orbital_names;
    return c;
}

ProcarRecord read_procar(py::object path, bool projections) {
    // Done before the GIL is released, since it works on a Python object.
    const std::string file = path_text(path);
    ProcarSplit split;
    split.projections = projections;
    Procar p;
    {
        // Other Python threads can run while the file is read, so nothing in this block may touch
        // a Python object. The destructor takes the GIL back at the closing brace, also when the
        // reader throws, which is before pybind11 turns the exception into a Python one.
        py::gil_scoped_release unlocked;
        p = read_procar_file(file, split);
    }
    ProcarRecord r;
    r.noncollinear = p.noncollinear;
    r.layout = p.layout;
    // Each record is moved into its Channel to spare a copy of the numbers, so p.channels must not
    // be read after this loop.
    for (Energy& e : p.channels) r.channels.append(py::cast(channel_of(std::move(e))));
    return r;
}

// An array of float64 in C order of `rank` dimensions from a pickled channel.
py::array float_array(py::handle o, py::ssize_t rank) {
    // ensure converts what it can, such as float32 or Fortran-ordered input, and returns an empty
    // handle instead of throwing when it cannot. The null test below has to come before ndim(),
    // which would read through that handle.
    auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(o);
    if (!a || a.ndim() != rank) throw Error("a pickled Channel holds an array of another shape");
    return a;
}

// The positions are a contract with channel_from_state: the mz total is entry 8, the names 9 and
// the projections 10. A new field needs a change in both functions and in the count of 11 checked
// there.
py::tuple channel_state(const Channel& c) {
    // The path goes out as bytes because a file name need not be valid UTF-8, which conversion to
    // a Python str would demand.
    return py::make_tuple(py::bytes(c.file), c.energies, c.occupations, c.kpoint_coordinates,
                          c.weights, c.total, c.ions, c.orbitals, c.mz_total, c.orbital_names,
                          c.projections);
}

Channel channel_from_state(const py::tuple& t) {
    // Checked before any entry is used, so a tuple of another length gives this message rather
    // than an index error.
    if (t.size() != 11) throw Error("a pickled Channel of another version cannot be read");
    Channel c;
    c.file = t[0].cast<std::string>();
    c.energies = float_array(t[1], 2);
    c.occupations = float_array(t[2], 2);
    c.kpoint_coordinates = float_array(t[3], 2);
    c.weights = float_array(t[4], 1);
    c.total = float_array(t[5], 2);
    c.ions = float_array(t[6], 3);
    c.orbitals = float_array(t[7], 3);
    if (!t[8].is_none()) c.mz_total = float_array(t[8], 2);
    c.orbital_names = t[9].cast<std::vector<std::string>>();
    if (!t[10].is_none()) c.projections = float_array(t[10], 4);
    return c;
}

ProcarRecord procar_from_state(const py::tuple& t) {
    if (t.size() != 3) throw Error("a pickled Procar of another version cannot be read");
    ProcarRecord r;
    // The cast throws when an entry is not a Channel. Copying a Channel copies references to its
    // arrays, not their numbers.
    for (py::handle c : t[0]) r.channels.append(py::cast(c.cast<Channel>()));
    r.noncollinear = t[1].cast<bool>();
    r.layout = t[2].cast<std::string>();
    return r;
}

}  // namespace

// Both classes are registered before read_procar, so the signature pybind11 generates for it names
// Procar rather than the C++ type.
void bind_procar(py::module_& m) {
    py::class_<Channel>(m, "Channel",
                        "One spin channel of a PROCAR file as numpy arrays of float64.\n"
                        "\n"
                        "Arrays are indexed band first, then k-point, then ion or orbital column\n"
                        "(the order of the file's blocks). They share the reader's memory: no\n"
                        "copy is made.")
        .def_readonly("file", &Channel::file, "The path the channel was read from.")
        .def_readonly("energies", &Channel::energies,
                      "Band energies in eV as the file gives them, shape (bands, kpoints).")
        .def_readonly("occupations", &Channel::occupations, "Occupations, shape (bands, kpoints).")
        .def_readonly("kpoint_coordinates", &Channel::kpoint_coordinates,
                      "K-point coordinates in reciprocal lattice units, shape (kpoints, 3).")
        .def_readonly("weights", &Channel::weights, "K-point weights, shape (kpoints,).")
        .def_readonly("total", &Channel::total,
                      "The total projection of each state (the \"tot\" row's last number), shape\n"
                      "(bands, kpoints).")
        .def_readonly("ions", &Channel::ions,
                      "Projections per ion (each ion row's \"tot\"), shape (bands, kpoints, ions).")
        .def_readonly("orbitals", &Channel::orbitals,
                      "Projections per orbital column summed over the ions (the \"tot\" row),\n"
                      "shape (bands, kpoints, orbital columns).")
        .def_readonly("orbital_names", &Channel::orbital_names,
                      "The orbital columns of the header, e.g. ['s', 'py', 'pz', 'px', ...].")
        .def_readonly("projections", &Channel::projections,
                      "The projection of every state on every ion and orbital column (each ion\n"
                      "row's columns), shape (bands, kpoints, ions, orbital columns); None when\n"
                      "read with projections=False.")
        .def_readonly("mz_total", &Channel::mz_total,
                      "Non-collinear runs: the total of the mz block of each state, shape\n"
                      "(bands, kpoints); None for other runs.")
        // Pickled by its arrays (copies after unpickling, no longer sharing memory).
        .def(py::pickle(&channel_state, &channel_from_state))
        .def_property_readonly(
            "shape",
            [](const Channel& c) {
                // The ion count comes from `ions`, since `orbitals` is summed over the ions and
                // `projections` may be None. With orbitals of shape (8, 20, 9) and ions of shape
                // (8, 20, 4) the result is (8, 20, 4, 9).
                auto o = c.orbitals.shape();
                return py::make_tuple(o[0], o[1], c.ions.shape(2), o[2]);
            },
            "(bands, kpoints, ions, orbital columns).")
        .def("__repr__", [](const Channel& c) {
            auto o = c.orbitals.shape();
            return "<orvalis.Channel " + c.file + ": " + std::to_string(o[0]) + " bands, " +
                   std::to_string(o[1]) + " k-points, " + std::to_string(c.ions.shape(2)) +
                   " ions, " + std::to_string(o[2]) + " orbital columns>";
        });

    py::class_<ProcarRecord>(m, "Procar", "A PROCAR file as read: one Channel per spin channel.")
        .def_readonly("channels", &ProcarRecord::channels,
                      "[Channel] for a run of one channel (or the total block of a\n"
                      "non-collinear run), [up, down] for a spin-polarised run (ISPIN = 2).")
        .def_property_readonly(
            "spins", [](const ProcarRecord& r) { return py::len(r.channels); },
            "The number of spin channels, 1 or 2.")
        .def_readonly("noncollinear", &ProcarRecord::noncollinear,
                      "Every band holds the four blocks of a non-collinear run; the first\n"
                      "(total) one was read.")
        .def_readonly("layout", &ProcarRecord::layout,
                      "What the reader found: \"LORBIT = 10\", \"LORBIT = 11\",\n"
                      "\"LORBIT = 12 (phase rows skipped)\" or\n"
                      "\"LORBIT = 12 or 14 (phase rows and charge lines skipped)\".")
        .def(py::pickle(
            [](const ProcarRecord& r) {
                // Pickling the list pickles each Channel through its own state function, so this
                // tuple has just three entries, the number procar_from_state requires.
                return py::make_tuple(r.channels, r.noncollinear, py::bytes(r.layout));
            },
            &procar_from_state))
        .def("__repr__", [](const ProcarRecord& r) {
            const std::size_t n = py::len(r.channels);
            return "<orvalis.Procar " + std::to_string(n) + " channel" + (n == 1 ? "" : "s") +
                   ", " + r.layout + (r.noncollinear ? ", non-collinear" : "") + ">";
        });

    m.def("read_procar", &read_procar, py::arg("path"), py::arg("projections") = true,
          "read_procar(path, projections=True) -> Procar\n"
          "\n"
          "Reads a PROCAR file written by VASP (LORBIT = 10, 11, 12 or 14; one or two spin\n"
          "channels; non-collinear runs) with Orvalis' reader: every line is checked, and a\n"
          "file that is not what its place requires raises orvalis.Error naming the file, the\n"
          "line and what was expected. The numbers are handed to numpy without a copy.\n"
          "projections=False leaves out each channel's `projections` (ion x orbital column per\n"
          "state), which take about as much memory as the rest and slow the read.");
}

}  // namespace orvalis::python
