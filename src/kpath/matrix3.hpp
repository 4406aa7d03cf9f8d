#pragma once
// Three-by-three matrices of lattice work: a cell is three row vectors (a1, a2, a3 in
// Angstrom), and changes of basis between cells are matrices acting on those rows.
#include <array>
#include <cmath>
#include <numbers>

#include "kpath/point_table.hpp"

namespace orvalis {

using Matrix3 = std::array<Coordinates, 3>;  // three rows

inline double dot3(const Coordinates& u, const Coordinates& v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

inline Coordinates cross3(const Coordinates& u, const Coordinates& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

inline double norm3(const Coordinates& u) { return std::sqrt(dot3(u, u)); }

inline double determinant(const Matrix3& m) { return dot3(m[0], cross3(m[1], m[2])); }

inline Matrix3 transpose(const Matrix3& m) {
    Matrix3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

// The product m n.
inline Matrix3 multiply(const Matrix3& m, const Matrix3& n) {
    Matrix3 p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) p[i][j] += m[i][k] * n[k][j];
    return p;
}

// The row vector v times m (fractional coordinates times a cell give Cartesian ones).
inline Coordinates row_times(const Coordinates& v, const Matrix3& m) {
    Coordinates r{};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[j] += v[k] * m[k][j];
    return r;
}

// m times the column vector v.
inline Coordinates times_column(const Matrix3& m, const Coordinates& v) {
    return {dot3(m[0], v), dot3(m[1], v), dot3(m[2], v)};
}

// The inverse by the adjugate; the caller makes sure the determinant is not zero.
inline Matrix3 inverse(const Matrix3& m) {
    const double d = determinant(m);
    const Coordinates c0 = cross3(m[1], m[2]), c1 = cross3(m[2], m[0]), c2 = cross3(m[0], m[1]);
    // The columns of the inverse are the cross products divided by the determinant.
    Matrix3 inv{};
    for (int i = 0; i < 3; ++i) {
        inv[i][0] = c0[i] / d;
        inv[i][1] = c1[i] / d;
        inv[i][2] = c2[i] / d;
    }
    return inv;
}

// Rows b1, b2, b3 of the reciprocal lattice in 1/Angstrom with the factor 2 pi:
// a_i . b_j = 2 pi when i = j and 0 otherwise.
inline Matrix3 reciprocal_vectors(const Matrix3& cell) {
    const Matrix3 inv = inverse(cell);
    Matrix3 b = transpose(inv);
    for (auto& row : b)
        for (double& x : row) x *= 2 * std::numbers::pi;
    return b;
}

}  // namespace orvalis
