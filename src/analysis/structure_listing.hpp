#pragma once
// K-paths from a structure file: the structure's Bravais lattice and parameters found by its
// symmetry run the k-path generator as typed ones do, the standard primitive cell is written
// as POSCAR_standard beside the k-points, and the k-points of a band run are named by the
// high-symmetry points of the lattice of its structure.
#include <string>

#include "analysis/structure.hpp"
#include "common/json_text.hpp"
#include "kpath/bravais_lattice.hpp"
#include "kpath/kpoints_writer.hpp"
#include "kpath/lattice_listing.hpp"

namespace orvalis {

// The name of the standard primitive cell's file, written beside KPOINTS.
inline constexpr const char* standard_poscar_name = "POSCAR_standard";

struct StructureListing {
    Structure structure;  // as read
    StandardCell cell;    // its symmetry, lattice, parameters and standard primitive cell
    // The generator run on cell.label and cell.parameters in the convention's setting
    // (list_lattice_in_standard_setting), every segment ticked.
    LatticeListing listing;
};

// Finds the symmetry of `structure` at `symprec` (Angstrom) and lists the path of its lattice
// with `points` k-points on the shortest segment, or, when `points_per_inverse_angstrom` is not
// 0, with the k-points of each segment spaced by its true length. Throws orvalis::Error naming
// the structure's file for a symmetry not found at the tolerance, and as list_lattice for the
// factor and for parameters the lattice table refuses.
StructureListing structure_listing(const Structure& structure, double symprec = default_symprec,
                                   long long points = 10, double points_per_inverse_angstrom = 0);

// The same for the POSCAR or CONTCAR at `path` (read_structure).
StructureListing structure_listing(const std::string& path, double symprec = default_symprec,
                                   long long points = 10, double points_per_inverse_angstrom = 0);

// The ions of `structure` as the symmetry search takes them: its lattice, positions, and the
// index of each ion's species.
CrystalCell crystal_cell(const Structure& structure);

// The standard primitive cell as a structure: the lattice in the convention's orientation, the
// species of the given structure in their order with the counts of the primitive cell, and the
// comment naming the space group.
Structure standard_primitive_structure(const StructureListing& listing);

// Writes the standard primitive cell (poscar_text of standard_primitive_structure) as
// POSCAR_standard into `folder`, through a temporary file renamed into place, and returns its
// path. Throws orvalis::Error naming the file when writing fails.
std::string write_standard_poscar(const std::string& folder, const StructureListing& listing);

// What `kpoints` writes for a structure: the counts of the listing's ticked segments are computed
// first (a refusal writes nothing); then POINTS.json, KPOINTS and, when the structure's cell is
// not the standard primitive one, POSCAR_standard, as one group (AtomicFileGroup): all of them
// are replaced, or none. Returns the counts and the path of POSCAR_standard ("" when
// it was not needed), so that the caller can say that the band run must use it.
struct StructureKpointsFiles {
    List_data counts;
    std::string standard_poscar;
};
StructureKpointsFiles write_structure_kpoints_files(const std::string& folder,
                                                    const StructureListing& listing);

// The "structure" block of the k-path outputs: file, spacegroup, number, pearson, a, b, c,
// alpha, beta, gamma (the conventional cell in the convention's setting), standard_primitive
// and symprec.
Json structure_json(const StructureListing& listing);

// The names of the k-points of a band run whose structure (its own cell, standard primitive or
// not) is `structure`: see HighSymmetryNames::label. Throws orvalis::Error naming the file when
// the symmetry is not found at `symprec`.
HighSymmetryNames high_symmetry_names(const Structure& structure, double symprec = default_symprec);

// One k-point at a time: the label of the high-symmetry point that `k` (fractional coordinates
// of the reciprocal vectors of the structure's cell) is, within 1e-4, or "".
std::string high_symmetry_label(const Structure& structure, const Vec3& k,
                                double symprec = default_symprec);

}  // namespace orvalis
