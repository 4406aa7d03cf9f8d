#pragma once
// The cells of the Setyawan-Curtarolo convention: for each of the 14 lattices, the conventional
// cell built from six lattice parameters in the convention's own orientation, and the
// primitive cell whose reciprocal vectors the coordinates of the lattice tables refer to. With
// them a path's segments get true lengths in reciprocal space, and the k-points of a segment can
// be spaced by that length instead of in proportion to the shortest segment.
#include <string>

#include "kpath/k_points.hpp"
#include "kpath/matrix3.hpp"
#include "kpath/point_table.hpp"

namespace orvalis {

// Lengths in Angstrom, angles in degrees.
struct LatticeParameters {
    double a = 1, b = 1, c = 1;
    double alpha = 90, beta = 90, gamma = 90;
    bool operator==(const LatticeParameters&) const = default;
};

// The generator's six lattice attributes as they stand (after a table has sorted the lengths
// and moved the monoclinic angle into alpha, when it does).
LatticeParameters lattice_parameters(const K_points& kpts);

// The conventional cell of the lattice named by the crystal-system `label`, rows a1, a2, a3 in
// Angstrom, in the orientation of the convention: a along x for the cubic, tetragonal,
// orthorhombic and monoclinic cells (the monoclinic angle alpha between b and c, c in the yz
// plane), a1 = (a/2, -a sqrt3/2, 0) and a2 = (a/2, a sqrt3/2, 0) for the hexagonal cell, the
// rhombohedral cell of length a and angle alpha with a1, a2 symmetric about x, and the
// triclinic cell with a1 along x and a2 in the xy plane. Reads only the parameters the lattice
// has (a for cubic; a, c for tetragonal and hexagonal; a, alpha for rhombohedral; a, b, c,
// alpha for monoclinic; all six for triclinic). Throws orvalis::Error naming a parameter that
// gives no cell (a length not above zero, an angle outside (0, 180), angles of no cell), or a
// label that is none of the 14.
Matrix3 standard_conventional_cell(const std::string& label, const LatticeParameters& p);

// The primitive vectors of the conventional cell in the convention (rows in terms of the
// conventional vectors): (0, 1/2, 1/2), (1/2, 0, 1/2), (1/2, 1/2, 0) for face-centred cells,
// (-1/2, 1/2, 1/2), (1/2, -1/2, 1/2), (1/2, 1/2, -1/2) for body-centred ones, (1/2, -1/2, 0),
// (1/2, 1/2, 0), (0, 0, 1) for the C-centred orthorhombic cell, (1/2, 1/2, 0), (-1/2, 1/2, 0),
// (0, 0, 1) for the C-centred monoclinic cell, and the unit matrix for primitive lattices.
Matrix3 primitive_of_conventional(const std::string& label);

// The standard primitive cell: primitive_of_conventional times standard_conventional_cell.
Matrix3 standard_primitive_cell(const std::string& label, const LatticeParameters& p);

// K-points spaced by true length: a segment of length d (in 1/Angstrom, 2 pi included, with the
// reciprocal rows `reciprocal` of the cell the coordinates refer to) gets ceil(d * density) + 1
// k-points, both end points included, so that neighbouring k-points lie at most 1/density
// apart. A product within 1e-9 of a whole number counts as that number. Throws orvalis::Error
// for a density that is not a positive number, a key missing from `points`, a segment of length
// zero, or a count above max_kpoints_per_segment.
List_data counts_by_length(const Path& path, const Points& points, const Matrix3& reciprocal,
                           double points_per_inverse_angstrom);

}  // namespace orvalis
