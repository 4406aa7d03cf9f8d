/*
 * Turns a crystal structure into a k-path listing and writes the files that go with it. A
 * structure becomes a CrystalCell, the symmetry search makes a StandardCell of that, and the
 * cell's label and parameters drive the lattice generator; structure_listing keeps the results
 * together. The writers and the JSON block work from that finished listing and do not search
 * again. The species index set by crystal_cell links the cells: through it the primitive cell's
 * atoms are counted back under the structure's species names.
 */
#include "analysis/structure_listing.hpp"

#include <utility>

#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "common/paths.hpp"

namespace orvalis {

namespace {

// The symmetry search and the lattice tables know no file; their refusals of what the
// structure gave get the structure's.
template <class Work>
auto naming_the_file(const Structure& structure, Work work) {
    try {
        return work();
    } catch (const Error& e) {
        if (!e.file().empty()) throw;
        throw Error(structure.file, 0, e.reason());
    }
}

StandardCell standard_cell_of(const Structure& structure, double symprec) {
    return naming_the_file(structure,
                           [&] { return find_standard_cell(crystal_cell(structure), symprec); });
}

LatticeListing listing_of(const Structure& structure, const StandardCell& cell, long long points) {
    return naming_the_file(structure, [&] {
        return list_lattice_in_standard_setting(cell.label, cell.parameters, points);
    });
}

}  // namespace

CrystalCell crystal_cell(const Structure& s) {
    CrystalCell cell;
    cell.lattice = s.lattice.a;
    cell.positions = s.positions;
    // Counts 2 and 1 give types 0, 0, 1, which line up with the positions because those are in
    // species order.
    for (std::size_t t = 0; t < s.counts.size(); ++t)
        cell.types.insert(cell.types.end(), static_cast<std::size_t>(s.counts[t]),
                          static_cast<int>(t));
    // A structure whose counts do not cover its positions is not one the reader makes; the
    // symmetry search refuses the mismatch.
    return cell;
}

StructureListing structure_listing(const Structure& structure, double symprec, long long points,
                                   double points_per_inverse_angstrom) {
    // The factor is checked before the search and outside naming_the_file, so its refusal does not
    // get the structure's file name.
    K_points factor;
    factor.factor = points;
    factor.check_factor();  // a wrong factor is no fault of the file
    StandardCell cell = standard_cell_of(structure, symprec);
    LatticeListing listing = listing_of(structure, cell, points);
    // listing_of takes only `points`, so the density is set afterwards; it has to be in place
    // before counts() is called below.
    listing.points_per_inverse_angstrom = points_per_inverse_angstrom;
    // Counting now refuses a density that gives no usable counts before anything is written.
    if (points_per_inverse_angstrom != 0) listing.counts();
    return StructureListing{structure, std::move(cell), std::move(listing)};
}

StructureListing structure_listing(const std::string& path, double symprec, long long points,
                                   double points_per_inverse_angstrom) {
    return structure_listing(read_structure(path), symprec, points, points_per_inverse_angstrom);
}

Structure standard_primitive_structure(const StructureListing& l) {
    const StandardCell& cell = l.cell;
    Structure s;
    s.file = standard_poscar_name;
    const std::string what = "standard primitive cell, " + cell.spacegroup + " (" +
                             std::to_string(cell.number) + "), " + cell.pearson;
    s.comment = l.structure.comment.empty() ? what : l.structure.comment + " - " + what;
    s.lattice.a = cell.primitive.lattice;
    s.lattice.scale = 1.0;
    s.species = l.structure.species;
    s.species_named = true;
    s.counts.assign(s.species.size(), 0);
    // The types index the given structure's species: a conventional cell with counts 4 and 4 whose
    // primitive cell has types 0, 1 gives counts 1 and 1.
    for (int t : cell.primitive.types) ++s.counts[static_cast<std::size_t>(t)];
    s.positions = cell.primitive.positions;
    return s;
}

std::string write_standard_poscar(const std::string& folder, const StructureListing& listing) {
    const std::string path = join_path(folder, standard_poscar_name);
    write_file_atomically(path, poscar_text(standard_primitive_structure(listing)));
    return path;
}

StructureKpointsFiles write_structure_kpoints_files(const std::string& folder,
                                                    const StructureListing& listing) {
    StructureKpointsFiles out;
    // One group: KPOINTS whose coordinates hold in POSCAR_standard never stands beside an
    // earlier POSCAR_standard, nor the other way round.
    AtomicFileGroup files;
    out.counts = add_kpoints_files(files, folder, listing.listing);  // refused: nothing written
    if (!listing.cell.standard_primitive) {
        out.standard_poscar = join_path(folder, standard_poscar_name);
        files.write(out.standard_poscar, poscar_text(standard_primitive_structure(listing)));
    }
    // Up to here nothing has been replaced in the folder, so an exception from the steps above
    // leaves the earlier files as they were.
    files.commit();
    return out;
}

Json structure_json(const StructureListing& l) {
    const LatticeParameters& p = l.cell.parameters;
    return Json{{"file", l.structure.file},
                {"spacegroup", l.cell.spacegroup},
                {"number", l.cell.number},
                {"pearson", l.cell.pearson},
                {"a", p.a},
                {"b", p.b},
                {"c", p.c},
                {"alpha", p.alpha},
                {"beta", p.beta},
                {"gamma", p.gamma},
                {"standard_primitive", l.cell.standard_primitive},
                {"symprec", l.cell.symprec}};
}

HighSymmetryNames high_symmetry_names(const Structure& structure, double symprec) {
    const StandardCell cell = standard_cell_of(structure, symprec);
    // The generator wants a number of points, but only the listing's table is used here, so the 10
    // has no effect on the counts of a run.
    const LatticeListing listing = listing_of(structure, cell, 10);
    return HighSymmetryNames(cell, listing.table);
}

// Each call repeats the symmetry search; to name many k-points, keep one result of
// high_symmetry_names and ask it for each label.
std::string high_symmetry_label(const Structure& structure, const Vec3& k, double symprec) {
    return high_symmetry_names(structure, symprec).label(k);
}

}  // namespace orvalis
