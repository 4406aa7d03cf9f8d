// orvalis.kpath and orvalis.write_kpoints: the KPOINTS dialog's listing of a lattice's
// high-symmetry path and the files "Create KPOINTS file" writes.
#include <pybind11/stl.h>

#include "bindings.hpp"
#include "common/error.hpp"
#include "kpath/kpoints_writer.hpp"
#include "kpath/lattice_listing.hpp"

namespace orvalis::python {

namespace {

// The listing of `lattice` (a crystal-system label or its Pearson symbol) with the entries as
// the dialog reads them and the segments at the 1-based positions `skip` unticked.
LatticeListing listing_for(const std::string& lattice, py::object a, py::object b, py::object c,
                           py::object alpha, py::object beta, py::object gamma, py::object points,
                           const std::vector<long long>& skip) {
    LatticeEntries entries;
    entries.label = crystal_label_named(lattice, "lattice");
    entries.names = {"a", "b", "c", "alpha", "beta", "gamma", "points"};
    const py::handle values[lattice_entry_count] = {a, b, c, alpha, beta, gamma, points};
    for (std::size_t i = 0; i < lattice_entry_count; ++i)
        entries.texts[i] = entry_text(values[i], entries.names[i].c_str());
    LatticeListing listing = list_lattice(entries);
    untick_segments(listing, skip, "skip");
    return listing;
}

// A JSON value as the Python value json.loads would give (objects keep their order).
py::object to_python(const Json& j) {
    switch (j.type()) {
        case Json::value_t::object: {
            py::dict d;
            for (const auto& [key, value] : j.items()) d[py::str(key)] = to_python(value);
            return d;
        }
        case Json::value_t::array: {
            py::list l;
            for (const auto& value : j) l.append(to_python(value));
            return l;
        }
        case Json::value_t::string:
            return py::str(j.get<std::string>());
        case Json::value_t::boolean:
            return py::bool_(j.get<bool>());
        case Json::value_t::number_integer:
            return py::int_(j.get<long long>());
        case Json::value_t::number_unsigned:
            return py::int_(j.get<unsigned long long>());
        case Json::value_t::number_float:
            return py::float_(j.get<double>());
        default:
            return py::none();
    }
}

py::dict kpath(const std::string& lattice, py::object a, py::object b, py::object c,
               py::object alpha, py::object beta, py::object gamma, py::object points,
               const std::vector<long long>& skip) {
    const LatticeListing l = listing_for(lattice, a, b, c, alpha, beta, gamma, points, skip);
    return to_python(lattice_listing_json(l));
}

std::vector<long long> write_kpoints(py::object folder, const std::string& lattice, py::object a,
                                     py::object b, py::object c, py::object alpha, py::object beta,
                                     py::object gamma, py::object points,
                                     const std::vector<long long>& skip) {
    const std::string out = path_text(folder);
    const LatticeListing l = listing_for(lattice, a, b, c, alpha, beta, gamma, points, skip);
    py::gil_scoped_release unlocked;
    return write_kpoints_files(out, l.label, l.kpts, l.table.points, l.selected());
}

}  // namespace

void bind_kpath(py::module_& m) {
    m.def("kpath", &kpath, py::arg("lattice"), py::arg("a") = 1, py::arg("b") = 1, py::arg("c") = 1,
          py::arg("alpha") = 90, py::arg("beta") = 90, py::arg("gamma") = 90,
          py::arg("points") = 10, py::arg("skip") = std::vector<long long>{},
          "kpath(lattice, a=1, b=1, c=1, alpha=90, beta=90, gamma=90, points=10, skip=()) -> dict\n"
          "\n"
          "The high-symmetry path of a lattice as the KPOINTS dialog lists it, the same dict\n"
          "orvalis-cli kpath --json prints: lattice, variant, points ({key: {'point': [x, y,\n"
          "z], 'Sym': label}}), path ([[from, to], ...]), ticked, counts (one per ticked\n"
          "segment) and total.\n"
          "\n"
          "lattice is one of the 14 crystal-system labels (\"Cubic, face-centered, cF\") or its\n"
          "Pearson symbol (cP, cF, cI, hP, hR, tP, tI, oP, oS, oF, oI, mP, mS, aP). a, b, c in\n"
          "Angstrom and alpha, beta, gamma in degrees are numbers or entry texts; points is the\n"
          "\"Minimum # of points\"; skip lists the 1-based positions of the segments to untick.\n"
          "Raises orvalis.Error for a value the dialog refuses.");
    m.def("write_kpoints", &write_kpoints, py::arg("folder"), py::arg("lattice"), py::arg("a") = 1,
          py::arg("b") = 1, py::arg("c") = 1, py::arg("alpha") = 90, py::arg("beta") = 90,
          py::arg("gamma") = 90, py::arg("points") = 10, py::arg("skip") = std::vector<long long>{},
          "write_kpoints(folder, lattice, a=1, b=1, c=1, alpha=90, beta=90, gamma=90, points=10,\n"
          "              skip=()) -> list[int]\n"
          "\n"
          "Writes KPOINTS and POINTS.json into the existing folder exactly as \"Create KPOINTS\n"
          "file\" and orvalis-cli kpoints do, and returns the k-point count of every ticked\n"
          "segment. The arguments are those of kpath(). Raises orvalis.Error naming the file\n"
          "when writing fails; nothing is written when the counts are refused.");
}

}  // namespace orvalis::python
