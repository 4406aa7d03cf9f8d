/*
 * Builds the direct cell of a lattice from its label and parameters, and counts k-points by true
 * length in reciprocal space. The label is reduced to its two-letter Pearson symbol: the first
 * letter mainly decides the shape of the conventional cell, the second the centring matrix, and
 * their product is the primitive cell. The caller passes the reciprocal rows of that cell to
 * counts_by_length, which measures each segment with them. Parameters are checked just before the
 * branch that reads them.
 */
#include "kpath/standard_lattice.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "common/error.hpp"
#include "common/number_format.hpp"
#include "kpath/crystal_systems.hpp"

namespace orvalis {

namespace {

double rad(double degrees) { return degrees * (std::numbers::pi / 180.0); }

std::string num(double v) { return shortest_entry_text(v); }

// The Pearson symbol at the end of one of the 14 labels ("cF"); refuses any other text.
std::string pearson_of(const std::string& label) {
    const auto full = crystal_label_for(label);
    // crystal_label_for also accepts a bare symbol such as "cF", so the comparison is what limits
    // this to full labels.
    if (!full || *full != label)
        throw Error("\"" + label + "\" is not one of the 14 crystal systems");
    return label.substr(label.size() - 2);
}

void require_length(const char* name, double v) {
    // Written as a negated condition so that NaN, for which every comparison is false, is refused
    // too.
    if (!(std::isfinite(v) && v > 0))
        throw Error("lattice parameter " + std::string(name) + " = " + num(v) +
                    " Ang: a lattice length must be above zero");
}

void require_angle(const char* name, double v) {
    if (!(v > 0 && v < 180))
        throw Error("angle " + std::string(name) + " = " + num(v) +
                    " deg: a lattice angle must lie strictly between 0 and 180 degrees");
}

}  // namespace

LatticeParameters lattice_parameters(const K_points& k) {
    return {k.lattice_a, k.lattice_b, k.lattice_c, k.alpha, k.beta, k.gamma};
}

// Each lattice returns before the parameters it does not use are checked, so a cubic cell is built
// whatever b, c and the angles hold. Moving a check up would refuse input that is accepted now.
Matrix3 standard_conventional_cell(const std::string& label, const LatticeParameters& p) {
    const std::string pearson = pearson_of(label);
    const char family = pearson[0];
    require_length("a", p.a);
    if (family == 'c') return {{{p.a, 0, 0}, {0, p.a, 0}, {0, 0, p.a}}};
    if (pearson == "hR") {
        require_angle("alpha", p.alpha);
        if (!(p.alpha < 120))
            throw Error("rhombohedral angle alpha = " + num(p.alpha) +
                        " deg: no rhombohedral cell has an angle of 120 degrees or more");
        const double ch = std::cos(rad(p.alpha / 2)), sh = std::sin(rad(p.alpha / 2));
        const double ca = std::cos(rad(p.alpha));
        // Chosen so that a3 makes the angle alpha with a1 and a2: ch * x3 = cos(alpha). At 60
        // degrees x3 is about 0.577 and the height about 0.816 a. At 120 degrees x3 reaches -1 and
        // the height 0, a flat cell, hence the limit above.
        const double x3 = ca / ch;
        return {{{p.a * ch, -p.a * sh, 0},
                 {p.a * ch, p.a * sh, 0},
                 {p.a * x3, 0, p.a * std::sqrt(1 - x3 * x3)}}};
    }
    require_length("c", p.c);
    if (family == 't') return {{{p.a, 0, 0}, {0, p.a, 0}, {0, 0, p.c}}};
    if (family == 'h') {
        // The two vectors have length a and a dot product of -a*a/2, which is the 120 degree angle
        // of the hexagonal cell.
        const double h = p.a * std::sqrt(3.0) / 2;
        return {{{p.a / 2, -h, 0}, {p.a / 2, h, 0}, {0, 0, p.c}}};
    }
    require_length("b", p.b);
    if (family == 'o') return {{{p.a, 0, 0}, {0, p.b, 0}, {0, 0, p.c}}};
    require_angle("alpha", p.alpha);
    const double ca = std::cos(rad(p.alpha)), sa = std::sin(rad(p.alpha));
    // Only alpha is read here, so a monoclinic angle given as beta or gamma must have been moved
    // into alpha beforehand.
    if (family == 'm') return {{{p.a, 0, 0}, {0, p.b, 0}, {0, p.c * ca, p.c * sa}}};
    require_angle("beta", p.beta);
    require_angle("gamma", p.gamma);
    const double cb = std::cos(rad(p.beta));
    const double cg = std::cos(rad(p.gamma)), sg = std::sin(rad(p.gamma));
    // The squared volume of the cell with unit edges. Three right angles give 1; angles of 30, 30
    // and 90 degrees give 1 - 0.75 - 0.75 = -0.5, so no such cell exists and the square root below
    // would fail.
    const double z2 = 1 + 2 * ca * cb * cg - ca * ca - cb * cb - cg * cg;
    if (!(z2 > 0))
        throw Error("no triclinic cell has the angles alpha = " + num(p.alpha) +
                    ", beta = " + num(p.beta) + ", gamma = " + num(p.gamma) + " deg");
    // The y component of a3 is what gives it the angle alpha with a2, and z then brings its length
    // to c. Dividing by sg is possible because gamma lies strictly between 0 and 180.
    return {{{p.a, 0, 0},
             {p.b * cg, p.b * sg, 0},
             {p.c * cb, p.c * (ca - cb * cg) / sg, p.c * std::sqrt(z2) / sg}}};
}

Matrix3 primitive_of_conventional(const std::string& label) {
    const std::string pearson = pearson_of(label);
    if (pearson[1] == 'F') return {{{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}};
    if (pearson[1] == 'I') return {{{-0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, 0.5, -0.5}}};
    // The two S centrings use different vectors, so the whole symbol is compared, not just its
    // second letter. The rhombohedral cell is built primitive already and falls through to the
    // unit matrix.
    if (pearson == "oS") return {{{0.5, -0.5, 0}, {0.5, 0.5, 0}, {0, 0, 1}}};
    if (pearson == "mS") return {{{0.5, 0.5, 0}, {-0.5, 0.5, 0}, {0, 0, 1}}};
    return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

Matrix3 standard_primitive_cell(const std::string& label, const LatticeParameters& p) {
    // The centring matrix stands on the left because its rows combine the rows of the cell: for cF
    // with a = 4 the first row is (0, 2, 2).
    return multiply(primitive_of_conventional(label), standard_conventional_cell(label, p));
}

List_data counts_by_length(const Path& path, const Points& points, const Matrix3& reciprocal,
                           double density) {
    if (!(std::isfinite(density) && density > 0))
        throw Error("k-points per 1/Ang: " + num(density) + " is not a number above zero");
    auto name = [](const Segment& s) { return s[0] + " --> " + s[1]; };
    List_data counts;
    counts.reserve(path.size());
    for (const auto& seg : path) {
        auto from = points.find(seg[0]);
        auto to = points.find(seg[1]);
        if (from == points.end() || to == points.end())
            throw Error("segment " + name(seg) + " names a point that is not in the table");
        Coordinates dk{};
        for (int i = 0; i < 3; ++i) dk[i] = to->second.point[i] - from->second.point[i];
        // The difference is made Cartesian before its length is taken, since reciprocal axes may
        // be skewed or unequal.
        const double d = norm3(row_times(dk, reciprocal));
        // A NaN would pass the zero test below and leave std::max as 1.0, giving the segment two
        // k-points.
        if (!std::isfinite(d))
            throw Error("segment " + name(seg) + " has a length that is not a finite number (" +
                        shortest_repr(d) + "); change the parameters");
        if (d == 0)
            throw Error("segment " + name(seg) +
                        " has length zero (its two points coincide for these parameters); untick "
                        "it or change the parameters");
        // A product of 12.3 gives 13 intervals and 14 k-points; one a rounding error above 15
        // stays at 15 intervals. The minimum of 1 keeps both end points on a very short segment.
        const double intervals = std::max(1.0, std::ceil(d * density - 1e-9));
        // Compared as a double, before the cast, because a huge value might not fit in long long.
        if (!(intervals + 1 <= static_cast<double>(max_kpoints_per_segment)))
            throw Error("k-points per 1/Ang: " + num(density) + " would give segment " + name(seg) +
                        " (" + fixed_decimals(d, 4) + " 1/Ang long) more than " +
                        std::to_string(max_kpoints_per_segment) + " k-points");
        counts.push_back(static_cast<long long>(intervals) + 1);
    }
    return counts;
}

}  // namespace orvalis
