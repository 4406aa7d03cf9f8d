#include "kpath/bravais_lattice.hpp"

#include <spglib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "kpath/crystal_systems.hpp"

namespace orvalis {

namespace {

constexpr double to_degrees = 180.0 / std::numbers::pi;

const Matrix3 unit_matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

double angle_between(const Coordinates& u, const Coordinates& v) {
    const double c = dot3(u, v) / (norm3(u) * norm3(v));
    return std::acos(std::clamp(c, -1.0, 1.0)) * to_degrees;
}

// Rounded to 10 decimals and read back as the double nearest that decimal, so that a cell
// built from 5.43 gives 5.43, not 5.430000000000001.
double rounded(double v) { return parse_real(fixed_decimals(v, 10)).value_or(v); }

// spglib's cells are columns; ours are rows.
void to_columns(const Matrix3& rows, double out[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = rows[j][i];
}

Matrix3 from_columns(const double in[3][3]) {
    Matrix3 rows{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] = in[j][i];
    return rows;
}

// The reciprocal angles' cosines (kalpha, kbeta, kgamma) of a cell.
Coordinates reciprocal_cosines(const Matrix3& cell) {
    const Matrix3 r = reciprocal_vectors(cell);
    auto cosine = [](const Coordinates& u, const Coordinates& v) {
        return dot3(u, v) / (norm3(u) * norm3(v));
    };
    return {cosine(r[1], r[2]), cosine(r[0], r[2]), cosine(r[0], r[1])};
}

// The triclinic cell of the convention from a reduced cell: of the three cyclic orders of its
// vectors and the four choices of signs that keep it right-handed, the first whose reciprocal
// angles are all at 90 or above, else the first whose reciprocal angles are all below 90,
// kgamma being the one nearest 90. When kgamma is 90 to rounding both kinds exist (the
// convention's TRI2a and TRI2b); taking the first kind always makes the choice independent of
// the signs of the reduced cell's vectors. Angles of exactly 90 are allowed only when no cell
// avoids them.
Matrix3 triclinic_setting(const Matrix3& S) {
    const double t = 1e-9;  // rounding of the cosines
    for (bool loose : {false, true}) {
        for (bool obtuse : {true, false}) {
            for (int shift = 0; shift < 3; ++shift) {
                for (int flip = 0; flip < 4; ++flip) {
                    Matrix3 M{};
                    for (int i = 0; i < 3; ++i) M[i] = unit_matrix[(i + shift) % 3];
                    // no flip, or the two vectors other than vector `flip - 1` reversed
                    if (flip > 0)
                        for (int i = 0; i < 3; ++i)
                            if (i != flip - 1)
                                for (double& x : M[i]) x = -x;
                    Coordinates k = reciprocal_cosines(multiply(M, S));
                    if (!obtuse)
                        for (double& v : k) v = -v;
                    // (ties within rounding keep the reduced cell's order)
                    const bool nearest = std::abs(k[2]) <= std::abs(k[0]) + t &&
                                         std::abs(k[2]) <= std::abs(k[1]) + t;
                    // kalpha and kbeta decide the table, so they must be clearly on one side
                    const bool fits = loose ? (k[0] <= 0 && k[1] <= 0 && k[2] <= t)
                                            : (k[0] < 0 && k[1] < 0 && k[2] < t);
                    // A kalpha of 90 with an acute kbeta has no table; only the obtuse kind
                    // may have right angles.
                    if (nearest && fits && (obtuse || !loose)) return M;
                }
            }
        }
    }
    return unit_matrix;
}

// M with C = M S: the conventional cell of the convention from spglib's standard conventional
// cell S (rows), right-handed as S is.
Matrix3 setting_change(const std::string& pearson, const std::string& symbol, const Matrix3& S) {
    const double length[3] = {norm3(S[0]), norm3(S[1]), norm3(S[2])};
    const Coordinates* e = unit_matrix.data();
    Matrix3 M = unit_matrix;
    auto right_handed_by = [&](int row) {
        if (determinant(multiply(M, S)) < 0)
            for (double& x : M[row]) x = -x;
    };
    if (pearson == "hR") {
        // spglib gives the hexagonal cell (obverse setting); the convention's cell is the
        // rhombohedral one: (2a + b + c)/3, (-a + b + c)/3, (-a - 2b + c)/3.
        return {{{2.0 / 3, 1.0 / 3, 1.0 / 3},
                 {-1.0 / 3, 1.0 / 3, 1.0 / 3},
                 {-1.0 / 3, -2.0 / 3, 1.0 / 3}}};
    }
    if (pearson == "oP" || pearson == "oF" || pearson == "oI") {
        int order[3] = {0, 1, 2};
        std::stable_sort(order, order + 3, [&](int i, int j) { return length[i] < length[j]; });
        M = {e[order[0]], e[order[1]], e[order[2]]};
        right_handed_by(2);
    } else if (pearson == "oS") {
        // The centred face becomes the ab face, a <= b: a C-centred cell keeps c, an A-centred
        // one moves its a to c.
        int face0 = 0, face1 = 1, axis = 2;
        if (!symbol.empty() && symbol[0] == 'A') face0 = 1, face1 = 2, axis = 0;
        if (length[face1] < length[face0]) std::swap(face0, face1);
        M = {e[face0], e[face1], e[axis]};
        right_handed_by(2);
    } else if (pearson[0] == 'm') {
        // spglib's twofold axis is b, with the monoclinic angle between a and c; the
        // convention's twofold axis is a, with alpha between b and c below 90. The C-centred
        // cell keeps its centred face (spglib's a and b); the primitive one takes b <= c.
        int b = 0, c = 2;
        if (pearson == "mP" && length[2] < length[0]) std::swap(b, c);
        M = {e[1], e[b], e[c]};
        const Matrix3 C = multiply(M, S);
        if (dot3(C[1], C[2]) < 0)
            for (double& x : M[2]) x = -x;
        right_handed_by(0);
    } else if (pearson == "aP") {
        // The Niggli cell is unique for a lattice, so the choice below does not depend on the
        // reduced cell the search happened to give: N = U S with U whole numbers.
        double columns[3][3];
        to_columns(S, columns);
        Matrix3 U = unit_matrix;
        if (spg_niggli_reduce(columns, 1e-5)) {
            U = multiply(from_columns(columns), inverse(S));
            for (auto& row : U)
                for (double& v : row) v = std::round(v);
            if (std::abs(determinant(U)) != 1) U = unit_matrix;
            if (determinant(U) < 0)  // keep the cell right-handed
                for (double& v : U[2]) v = -v;
        }
        M = multiply(triclinic_setting(multiply(U, S)), U);
    }
    return M;
}

LatticeParameters parameters_of(const std::string& pearson, const Matrix3& C) {
    const double l0 = norm3(C[0]), l1 = norm3(C[1]), l2 = norm3(C[2]);
    const double al = angle_between(C[1], C[2]), be = angle_between(C[0], C[2]),
                 ga = angle_between(C[0], C[1]);
    LatticeParameters p{l0, l1, l2, 90, 90, 90};
    const char family = pearson[0];
    if (family == 'c') p.a = p.b = p.c = (l0 + l1 + l2) / 3;
    if (family == 't' || pearson == "hP") p.a = p.b = (l0 + l1) / 2;
    if (pearson == "hP") p.gamma = 120;
    if (pearson == "hR") {
        p.a = p.b = p.c = (l0 + l1 + l2) / 3;
        p.alpha = p.beta = p.gamma = (al + be + ga) / 3;
    }
    if (family == 'm') p.alpha = al;
    if (family == 'a') p = {l0, l1, l2, al, be, ga};
    for (double* v : {&p.a, &p.b, &p.c, &p.alpha, &p.beta, &p.gamma}) *v = rounded(*v);
    return p;
}

// Whether the cell whose vectors are to_primitive^-1 times the standard primitive ones is that
// cell up to a rotation: the same lengths and angles, in order, on the ideal lattice. (A
// tolerance on the given cell's own lengths would take a slightly distorted lattice for one of
// higher symmetry, and a cell of it for the standard one.)
bool standard_up_to_rotation(const Matrix3& to_primitive, const Matrix3& primitive) {
    const Matrix3 g = multiply(primitive, transpose(primitive));
    const Matrix3 back = inverse(to_primitive);
    const Matrix3 given = multiply(multiply(back, g), transpose(back));
    const double scale = std::max({g[0][0], g[1][1], g[2][2]});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::abs(given[i][j] - g[i][j]) <= 1e-6 * scale)) return false;
    return true;
}

Coordinates wrapped(Coordinates x) {
    for (double& v : x) {
        v -= std::floor(v);
        if (v < 1e-10 || v > 1 - 1e-10) v = 0;
    }
    return x;
}

bool same_site(const Coordinates& x, const Coordinates& y) {
    for (int i = 0; i < 3; ++i) {
        double d = x[i] - y[i];
        d -= std::round(d);
        if (std::abs(d) > 1e-6) return false;
    }
    return true;
}

std::string trimmed(const char* text) {
    std::string s(text);
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string pearson_symbol(int number, const std::string& symbol) {
    const char centring = symbol.empty() ? 'P' : symbol[0];
    auto pick = [&](const char* family) {
        std::string out(1, family[0]);
        out += centring == 'A' || centring == 'C' ? 'S' : centring;
        return out;
    };
    if (number <= 2) return "aP";
    if (number <= 15) return pick("m");
    if (number <= 74) return pick("o");
    if (number <= 142) return pick("t");
    if (number <= 194) return centring == 'R' ? "hR" : "hP";
    return pick("c");
}

StandardCell find_standard_cell(const CrystalCell& cell, double symprec) {
    if (!(std::isfinite(symprec) && symprec > 0))
        throw Error("symprec = " + shortest_entry_text(symprec) +
                    " Ang: the tolerance of the symmetry search must be a number above zero");
    const std::size_t n = cell.positions.size();
    if (n == 0) throw Error("the structure holds no atoms");
    if (cell.types.size() != n)
        throw Error("the structure gives " + std::to_string(cell.types.size()) + " species for " +
                    std::to_string(n) + " ions");
    if (n > static_cast<std::size_t>(INT_MAX / 4))
        throw Error("the structure holds too many ions (" + std::to_string(n) +
                    ") for the symmetry search");

    // Cells far beyond any crystal computed make the symmetry search run for very long (a
    // vector of 1e17 Ang takes it seconds to fail) or fail on cells it gave itself (5e5 Ang).
    for (int i = 0; i < 3; ++i)
        if (!(norm3(cell.lattice[i]) <= largest_cell_vector))
            throw Error("lattice vector " + std::to_string(i + 1) + " is " +
                        shortest_repr(norm3(cell.lattice[i])) +
                        " Ang long; the symmetry search takes cells whose vectors are at most " +
                        shortest_entry_text(largest_cell_vector) + " Ang long");
    double lattice[3][3];
    to_columns(cell.lattice, lattice);
    std::vector<double> flat(3 * n);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) flat[3 * i + k] = cell.positions[i][k];
    std::vector<int> types(cell.types);
    std::unique_ptr<SpglibDataset, void (*)(SpglibDataset*)> ds(
        spg_get_dataset(lattice, reinterpret_cast<double(*)[3]>(flat.data()), types.data(),
                        static_cast<int>(n), symprec),
        spg_free_dataset);
    if (!ds || ds->spacegroup_number < 1 || ds->spacegroup_number > 230) {
        const SpglibError code = spg_get_error_code();
        throw Error("the symmetry of the structure was not found at symprec = " +
                    shortest_entry_text(symprec) + " Ang (" + spg_get_error_message(code) +
                    "); a tolerance that fits the accuracy of the positions may find it");
    }

    StandardCell out;
    out.number = ds->spacegroup_number;
    out.spacegroup = trimmed(ds->international_symbol);
    out.pearson = pearson_symbol(out.number, out.spacegroup);
    out.label = crystal_label_for(out.pearson).value_or("");
    if (out.label.empty())
        throw Error("space group " + out.spacegroup + " (" + std::to_string(out.number) +
                    ") came in a setting whose centring names none of the 14 Bravais lattices");
    out.symprec = symprec;

    const Matrix3 S = from_columns(ds->std_lattice);
    const Matrix3 M = setting_change(out.pearson, out.spacegroup, S);
    out.parameters = parameters_of(out.pearson, multiply(M, S));
    const Matrix3 Pc = primitive_of_conventional(out.label);
    out.primitive.lattice = standard_primitive_cell(out.label, out.parameters);

    // Fractional coordinates of the standard cell's ions in the primitive cell (rows P = Pc M S,
    // so x_P = x_S (Pc M)^-1); the centring copies fall onto one site.
    const Matrix3 PcM = multiply(Pc, M);
    const Matrix3 to_site = inverse(PcM);
    const int n_std = ds->n_std_atoms;
    int most_type = 0;
    for (int i = 0; i < n_std; ++i) most_type = std::max(most_type, ds->std_types[i]);
    std::vector<std::vector<Coordinates>> sites(static_cast<std::size_t>(most_type) + 1);
    for (int i = 0; i < n_std; ++i) {
        Coordinates xs{ds->std_positions[i][0], ds->std_positions[i][1], ds->std_positions[i][2]};
        const Coordinates x = wrapped(row_times(xs, to_site));
        auto& of_type = sites[static_cast<std::size_t>(ds->std_types[i])];
        if (std::none_of(of_type.begin(), of_type.end(),
                         [&](const Coordinates& y) { return same_site(x, y); }))
            of_type.push_back(x);
    }
    const long long expected = std::llround(n_std * std::abs(determinant(PcM)));
    std::size_t found = 0;
    for (std::size_t t = 0; t < sites.size(); ++t)
        for (const auto& x : sites[t]) {
            out.primitive.positions.push_back(x);
            out.primitive.types.push_back(static_cast<int>(t));
            ++found;
        }
    if (static_cast<long long>(found) != expected)
        throw Error("the standard primitive cell of space group " + out.spacegroup + " holds " +
                    std::to_string(found) + " ions where " + std::to_string(expected) +
                    " were expected; the tolerance symprec = " + shortest_entry_text(symprec) +
                    " Ang does not fit this structure");

    // spglib: rows of its standard cell S = P^-T A (A the given rows, P its transformation
    // matrix), before idealisation and rotation.
    Matrix3 P{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) P[i][j] = ds->transformation_matrix[i][j];
    out.to_primitive = multiply(PcM, transpose(inverse(P)));
    out.standard_primitive = standard_up_to_rotation(out.to_primitive, out.primitive.lattice);
    return out;
}

HighSymmetryNames::HighSymmetryNames(const StandardCell& cell, const Lattice_table& table)
    : to_primitive_(cell.to_primitive), from_primitive_(inverse(cell.to_primitive)) {
    // The point group of the lattice: the symmetry of a single ion in the standard primitive
    // cell, whose lattice is ideal by construction.
    double lattice[3][3];
    to_columns(cell.primitive.lattice, lattice);
    double position[1][3] = {{0, 0, 0}};
    int type[1] = {0};
    int rotations[192][3][3];
    double translations[192][3];
    const int count =
        spg_get_symmetry(rotations, translations, 192, lattice, position, type, 1, 1e-5);
    std::vector<Matrix3> on_reciprocal;  // W^-T for each rotation W of direct coordinates
    for (int r = 0; r < count; ++r) {
        Matrix3 W{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) W[i][j] = rotations[r][i][j];
        on_reciprocal.push_back(transpose(inverse(W)));
    }
    if (on_reciprocal.empty())  // every lattice has at least the identity and the inversion
        on_reciprocal = {unit_matrix, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}};

    for (const auto& [key, entry] : table.points) {
        const std::size_t index = labels_.size();
        labels_.push_back(entry.Sym);
        const std::size_t first = images_.size();
        for (const Matrix3& R : on_reciprocal) {
            const Coordinates k = times_column(from_primitive_, times_column(R, entry.point));
            const bool seen = std::any_of(images_.begin() + static_cast<std::ptrdiff_t>(first),
                                          images_.end(), [&](const Image& im) {
                                              for (int i = 0; i < 3; ++i)
                                                  if (std::abs(im.k[i] - k[i]) > 1e-9) return false;
                                              return true;
                                          });
            if (!seen) images_.push_back({index, k, R == unit_matrix});
        }
    }
}

std::string HighSymmetryNames::label(const Coordinates& k, double tolerance) const {
    if (!(std::isfinite(k[0]) && std::isfinite(k[1]) && std::isfinite(k[2]))) return {};
    double best = std::numeric_limits<double>::infinity();
    int best_rank = 4;
    const std::string* name = nullptr;
    for (const Image& im : images_) {
        Coordinates d{k[0] - im.k[0], k[1] - im.k[1], k[2] - im.k[2]};
        // The nearest reciprocal lattice vector of the standard primitive cell, back in the
        // given cell's coordinates.
        Coordinates g = times_column(to_primitive_, d);
        for (double& v : g) v = std::round(v);
        const Coordinates back = times_column(from_primitive_, g);
        double off = 0;
        for (int i = 0; i < 3; ++i) off = std::max(off, std::abs(d[i] - back[i]));
        // Points equivalent by symmetry (K and U of a face-centred cubic lattice) fit one k
        // equally well: the point k equals itself comes first, then one reached without a
        // rotation, then any other.
        const int rank = (im.unrotated ? 0 : 2) + (g == Coordinates{0, 0, 0} ? 0 : 1);
        if (off > tolerance) continue;
        if (off < best - 1e-9 || (off <= best + 1e-9 && rank < best_rank)) {
            best = std::min(best, off);
            best_rank = rank;
            name = &labels_[im.label];
        }
    }
    return name ? *name : std::string();
}

}  // namespace orvalis
