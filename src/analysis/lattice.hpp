#pragma once
// The crystal lattice of a structure: its three lattice vectors and its reciprocal lattice,
// which turns the fractional coordinates of a k-point into a wave vector.
#include <array>

namespace orvalis {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // three vectors, one per row

struct LatticeVectors {
    Mat3 a{};  // rows a1, a2, a3: the lattice vectors in Angstrom, the scale factor applied
    // The length a of the unit 2 pi / a of Cartesian k-point coordinates: the scale factor of
    // the structure file (also when derived from a cell volume given as a negative number),
    // or 1 when the file gives three scale factors, one per Cartesian axis.
    double scale = 1.0;
};

// Rows b1, b2, b3 of the reciprocal lattice in 1/Angstrom, with the factor 2 pi:
// a_i . b_j = 2 pi when i = j and 0 otherwise, so that the k-point with fractional
// coordinates (k1, k2, k3) is the wave vector k1 b1 + k2 b2 + k3 b3.
// Throws orvalis::Error when the vectors span no volume (or are not finite).
Mat3 reciprocal_lattice(const Mat3& a);

// The volume a1 . (a2 x a3) spanned by the rows (negative for a left-handed set).
double cell_volume(const Mat3& a);

}  // namespace orvalis
