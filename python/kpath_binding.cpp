// orvalis.kpath and orvalis.write_kpoints: the KPOINTS dialog's listing of a lattice's
// high-symmetry path and the files "Create KPOINTS file" writes.
#include <pybind11/stl.h>

#include <map>

#include "analysis/structure_listing.hpp"
#include "bindings.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "kpath/kpoints_writer.hpp"
#include "kpath/lattice_listing.hpp"
#include "option_args.hpp"

namespace orvalis::python {

namespace {

// The listing of `lattice` (a crystal-system label or its Pearson symbol) with the entries as
// the dialog reads them and the segments at the 1-based positions `skip` unticked.
LatticeListing listing_for(const std::string& lattice, py::object a, py::object b, py::object c,
                           py::object alpha, py::object beta, py::object gamma, py::object points,
                           const std::vector<long long>& skip) {
    LatticeEntries entries;
    entries.label = crystal_label_named(lattice, "lattice");
    // Names and values are paired by index: the name at a position is the one entry_text puts into
    // the TypeError for the value at that position. Both lists must therefore keep the same order,
    // with lattice_entry_count items.
    entries.names = {"a", "b", "c", "alpha", "beta", "gamma", "points"};
    const py::handle values[lattice_entry_count] = {a, b, c, alpha, beta, gamma, points};
    // Numbers are turned into entry texts first, so 5 becomes "5" and 0.05 becomes "0.05", and
    // list_lattice reads a Python number by the same rules as a typed field.
    for (std::size_t i = 0; i < lattice_entry_count; ++i)
        entries.texts[i] = entry_text(values[i], entries.names[i].c_str());
    // The listing has to exist before segments can be unticked, because the positions in skip
    // count along the path it holds.
    LatticeListing listing = list_lattice(entries);
    untick_segments(listing, skip, "skip");
    return listing;
}

// A JSON value as the Python value json.loads would give (objects keep their order).
py::object to_python(const Json& j) {
    // Objects and arrays recurse, so the depth of the calls follows the nesting of the JSON; the
    // other kinds end the recursion.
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
        // Signed and unsigned integers are read through separate types, because an unsigned value
        // above 9223372036854775807 does not fit in a long long.
        case Json::value_t::number_integer:
            return py::int_(j.get<long long>());
        case Json::value_t::number_unsigned:
            return py::int_(j.get<unsigned long long>());
        case Json::value_t::number_float:
            return py::float_(j.get<double>());
        // JSON null ends up here and becomes None, as does any kind without a case above.
        default:
            return py::none();
    }
}

// A structure handed over as a dict by the module's Python side (from a pymatgen Structure or
// an ASE Atoms): "file" (how messages name it), "comment", "lattice" (three rows, Angstrom),
// "species" (one symbol per ion) and "positions" (fractional, one per ion). The ions are put
// in the order of their species' first appearance, as a POSCAR holds them.
Structure structure_of_dict(const py::dict& d) {
    Structure s;
    // The file name is taken first because the errors thrown below carry it. A missing key raises
    // Python's KeyError.
    s.file = d["file"].cast<std::string>();
    s.comment = d["comment"].cast<std::string>();
    // The casts fix the element types but not the lengths, so the sizes are checked below before
    // anything is indexed.
    const auto rows = d["lattice"].cast<std::vector<std::vector<double>>>();
    const auto species = d["species"].cast<std::vector<std::string>>();
    const auto positions = d["positions"].cast<std::vector<std::vector<double>>>();
    // The number of rows is tested first; the short-circuit keeps rows[0] to rows[2] from being
    // indexed when fewer rows were given.
    if (rows.size() != 3 || rows[0].size() != 3 || rows[1].size() != 3 || rows[2].size() != 3)
        throw Error(s.file, 0, "the lattice is not three vectors of three numbers");
    // The grouping loop uses one index for both lists, so their lengths must agree before it
    // starts. Two empty lists pass this test and go on to check_structure as a structure without
    // ions.
    if (species.size() != positions.size())
        throw Error(s.file, 0,
                    "has " + std::to_string(species.size()) + " species for " +
                        std::to_string(positions.size()) + " positions");
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) s.lattice.a[i][k] = rows[static_cast<std::size_t>(i)][k];
    // The rows are already in Angstrom, so the scale factor is one.
    s.lattice.scale = 1.0;
    // Maps a symbol to its place in both s.species and grouped, which grow together. Ions O, Ti, O
    // give species {O, Ti}, counts {2, 1} and the positions of ions 1, 3, 2. The map's own
    // alphabetical order is never used for output.
    std::map<std::string, std::size_t> index;
    std::vector<std::vector<Vec3>> grouped;
    for (std::size_t i = 0; i < species.size(); ++i) {
        if (positions[i].size() != 3)
            throw Error(s.file, 0,
                        "the position of ion " + std::to_string(i + 1) + " is not three numbers");
        // The size passed here is the index a new species is about to get. For a symbol seen
        // before, emplace changes nothing and returns the existing entry, so the stored index
        // stays that of the first appearance.
        auto [it, added] = index.emplace(species[i], s.species.size());
        if (added) {
            s.species.push_back(species[i]);
            grouped.emplace_back();
        }
        grouped[it->second].push_back({positions[i][0], positions[i][1], positions[i][2]});
    }
    // Groups are appended in species order, and each keeps the input order of its ions. This makes
    // the counts describe consecutive runs of s.positions, which is how ions are matched to their
    // species.
    for (const auto& g : grouped) {
        s.counts.push_back(static_cast<int>(g.size()));
        s.positions.insert(s.positions.end(), g.begin(), g.end());
    }
    // Comes last because it needs the lattice, counts and positions all filled in.
    check_structure(s);
    return s;
}

// The listing of a structure: a path (POSCAR, CONTCAR, vasprun.xml) or the dict of
// structure_of_dict, with the segments at the 1-based positions `skip` unticked.
StructureListing structure_listing_for(py::handle structure, py::handle symprec, py::handle points,
                                       const std::vector<long long>& skip, double density) {
    // The text is kept beside the number so that the error can quote the value as it was given.
    const std::string symprec_text = entry_text(symprec, "symprec");
    const double tolerance = require_real(symprec_text, "symprec");
    // Written as a negated comparison so that a NaN would be refused too; a test for tolerance <=
    // 0 would let it through.
    if (!(tolerance > 0))
        throw Error("symprec: " + symprec_text +
                    " is not above 0; it is the tolerance of the symmetry search in Angstrom");
    const long long factor = require_whole(entry_text(points, "points"), "points");
    // A dict is regrouped by structure_of_dict first, while anything else is taken as a path. The
    // borrow only adds a reference, since isinstance has already settled the type.
    StructureListing l =
        py::isinstance<py::dict>(structure)
            ? structure_listing(structure_of_dict(py::reinterpret_borrow<py::dict>(structure)),
                                tolerance, factor, 0)
            : structure_listing(path_text(structure), tolerance, factor, 0);
    // The density is stored on the finished listing, where the JSON and file writers find it; 0
    // means that none was given.
    l.listing.points_per_inverse_angstrom = density;
    untick_segments(l.listing, skip, "skip");
    return l;
}

// Returns 0 for None, which callers take as "no density". A given value must be above 0, so an
// explicit 0 is refused and cannot be mistaken for a missing one.
double density_of(py::handle density) {
    if (density.is_none()) return 0;
    const std::string text = entry_text(density, "density");
    const double d = require_real(text, "density");
    if (!(d > 0))
        throw Error("density: " + text +
                    " is not above 0; it is the number of k-points per 1/Angstrom");
    return d;
}

// Settles which of the two ways of naming a lattice is in use. Exactly one must be given: both or
// neither raises TypeError. With a structure the result is empty and callers do not use it;
// otherwise it is the label, such as "cF".
std::string lattice_of(py::handle lattice, py::handle structure) {
    if (!structure.is_none()) {
        if (!lattice.is_none())
            throw py::type_error(
                "give lattice or structure, not both: structure takes the lattice and its "
                "parameters from the file");
        return {};
    }
    if (lattice.is_none()) throw py::type_error("give lattice (such as \"cF\") or structure");
    return lattice.cast<std::string>();
}

// The choice between lattice and structure and the density are checked before any structure is
// read, so a bad combination fails early. On the structure branch the arguments a to gamma are not
// read, as the lattice parameters come from the symmetry search.
py::dict kpath(py::object lattice, py::object a, py::object b, py::object c, py::object alpha,
               py::object beta, py::object gamma, py::object points,
               const std::vector<long long>& skip, py::object structure, py::object symprec,
               py::object density) {
    const std::string label = lattice_of(lattice, structure);
    const double per_inverse_angstrom = density_of(density);
    if (!structure.is_none()) {
        const StructureListing l =
            structure_listing_for(structure, symprec, points, skip, per_inverse_angstrom);
        Json j = lattice_listing_json(l.listing);
        j["structure"] = structure_json(l);
        return to_python(j);
    }
    LatticeListing l = listing_for(label, a, b, c, alpha, beta, gamma, points, skip);
    l.points_per_inverse_angstrom = per_inverse_angstrom;
    return to_python(lattice_listing_json(l));
}

// Arguments are checked and the listing is built before the writer is called, so a refused value
// leaves the folder untouched. Both branches return one count per ticked segment, which
// pybind11/stl.h turns into a Python list.
std::vector<long long> write_kpoints(py::object folder, py::object lattice, py::object a,
                                     py::object b, py::object c, py::object alpha, py::object beta,
                                     py::object gamma, py::object points,
                                     const std::vector<long long>& skip, py::object structure,
                                     py::object symprec, py::object density) {
    const std::string out = path_text(folder);
    const std::string label = lattice_of(lattice, structure);
    const double per_inverse_angstrom = density_of(density);
    if (!structure.is_none()) {
        const StructureListing l =
            structure_listing_for(structure, symprec, points, skip, per_inverse_angstrom);
        StructureKpointsFiles files;
        {
            // The GIL is released only around the writing, which needs no Python object. The block
            // ends before warn, because issuing a Python warning needs the GIL again; files is
            // declared outside so that it outlives the block.
            py::gil_scoped_release unlocked;
            files = write_structure_kpoints_files(out, l);
        }
        // A name is present only when the standard cell had to be written beside KPOINTS. The
        // warning comes after the files are in place.
        if (!files.standard_poscar.empty())
            warn("the band run must use " + files.standard_poscar +
                 " as its POSCAR: the k-points' coordinates hold in the standard primitive cell, "
                 "not in the cell of " +
                 l.structure.file);
        return files.counts;
    }
    LatticeListing l = listing_for(label, a, b, c, alpha, beta, gamma, points, skip);
    l.points_per_inverse_angstrom = per_inverse_angstrom;
    // All Python arguments have been read by now, so the GIL can stay released until the function
    // ends. The guard takes it back on return or on an exception, before pybind11 converts the
    // result or the error.
    py::gil_scoped_release unlocked;
    // With a density the whole listing is passed, as it carries that value; the other overload
    // gets only the label, k-points, points per segment and ticked segments.
    if (per_inverse_angstrom != 0) return write_kpoints_files(out, l);
    return write_kpoints_files(out, l.label, l.kpts, l.table.points, l.selected());
}

}  // namespace

// The argument lists must follow the parameter order of the C++ functions, because pybind11
// matches them by position. Those after py::kw_only can be given by name only. lattice defaults to
// None so that structure can be passed alone, and lattice_of rejects a call with neither.
void bind_kpath(py::module_& m) {
    def_with_signature(
        m, "kpath", &kpath, "dict",
        "The high-symmetry path of a lattice as the KPOINTS dialog lists it, the same dict\n"
        "orvalis-cli kpath --json prints: lattice, variant, points ({key: {'point': [x, y,\n"
        "z], 'Sym': label}}), path ([[from, to], ...]), ticked, counts (one per ticked\n"
        "segment) and total.\n"
        "\n"
        "lattice is one of the 14 crystal-system labels (\"Cubic, face-centered, cF\") or its\n"
        "Pearson symbol (cP, cF, cI, hP, hR, tP, tI, oP, oS, oF, oI, mP, mS, aP). a, b, c in\n"
        "Angstrom and alpha, beta, gamma in degrees are numbers or entry texts; points is the\n"
        "\"Minimum # of points\"; skip lists the 1-based positions of the segments to untick.\n"
        "\n"
        "structure, in place of lattice and the six parameters, is a POSCAR, CONTCAR or\n"
        "vasprun.xml (a path), a pymatgen Structure or an ASE Atoms: its symmetry, found at\n"
        "symprec (Angstrom), gives the lattice and its parameters, and the dict gets the\n"
        "'structure' block of orvalis-cli kpath --structure --json. density, when given,\n"
        "spaces the k-points of each segment by its true length, that many per 1/Angstrom.\n"
        "Raises orvalis.Error for a value the dialog refuses or a file that is no usable\n"
        "structure.",
        py::arg("lattice") = py::none(), option_arg("a", "--a --b --c"),
        option_arg("b", "--a --b --c"), option_arg("c", "--a --b --c"),
        option_arg("alpha", "--alpha --beta --gamma"), option_arg("beta", "--alpha --beta --gamma"),
        option_arg("gamma", "--alpha --beta --gamma"), option_arg("points", "--points"),
        py::arg("skip") = py::tuple(), py::kw_only(), py::arg("structure") = py::none(),
        option_arg("symprec", "--symprec"), option_arg("density", "--density"));
    // Same arguments as kpath with folder in front, which has no default; a parameter added to one
    // function has to be added to its list here at the same place.
    def_with_signature(
        m, "write_kpoints", &write_kpoints, "list[int]",
        "Writes KPOINTS and POINTS.json into the existing folder exactly as \"Create KPOINTS\n"
        "file\" and orvalis-cli kpoints do, and returns the k-point count of every ticked\n"
        "segment. The arguments are those of kpath(). With structure, POSCAR_standard is\n"
        "written too when the structure's cell is not the standard primitive cell (a\n"
        "UserWarning then says that the band run must use it); the files are replaced all\n"
        "together or not at all. Raises orvalis.Error naming the file when writing fails;\n"
        "nothing is written when the counts are refused.",
        py::arg("folder"), py::arg("lattice") = py::none(), option_arg("a", "--a --b --c"),
        option_arg("b", "--a --b --c"), option_arg("c", "--a --b --c"),
        option_arg("alpha", "--alpha --beta --gamma"), option_arg("beta", "--alpha --beta --gamma"),
        option_arg("gamma", "--alpha --beta --gamma"), option_arg("points", "--points"),
        py::arg("skip") = py::tuple(), py::kw_only(), py::arg("structure") = py::none(),
        option_arg("symprec", "--symprec"), option_arg("density", "--density"));
}

}  // namespace orvalis::python
