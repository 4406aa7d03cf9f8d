#include "analysis/lattice.hpp"

#include <cmath>
#include <numbers>

#include "common/error.hpp"

namespace orvalis {

namespace {

Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

double dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

}  // namespace

double cell_volume(const Mat3& a) { return dot(a[0], cross(a[1], a[2])); }

Mat3 reciprocal_lattice(const Mat3& a) {
    const double v = cell_volume(a);
    if (!(v != 0.0) || !std::isfinite(v))
        throw Error("the lattice vectors span no volume; they have no reciprocal lattice");
    const double f = 2.0 * std::numbers::pi / v;
    Mat3 b{cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1])};
    for (auto& row : b)
        for (double& x : row) x *= f;
    return b;
}

}  // namespace orvalis
