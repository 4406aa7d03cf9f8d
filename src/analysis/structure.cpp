/*
 * Reads a crystal structure from POSCAR text or a vasprun.xml, checks it, and writes it back as
 * POSCAR text. read_structure chooses the reader. For a POSCAR, parse_structure walks the lines in
 * order, taking the scaled lattice and the axis factors from poscar_lattice and then storing
 * positions as fractional coordinates. A vasprun structure passes through check_structure instead,
 * which has no line numbers to report. Both routes end in refuse_overlaps, which relies on a
 * lattice with volume and on finite positions having been established before it.
 */
#include "analysis/structure.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <string_view>

#include "analysis/vasprun_reader.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"
#include "kpath/bravais_lattice.hpp"

namespace orvalis {

namespace {

std::string quoted(std::string_view line) { return "\"" + std::string(line) + "\""; }

// The numbers at the start of a line, up to `most`, stopping at the first other word.
std::vector<double> leading_numbers(std::string_view line, std::size_t most) {
    // Callers recognise a bad line by a result shorter than `most`. For "0 0 0.5 T T F" with
    // `most` = 3 the flags are not parsed.
    std::vector<double> out;
    for (auto w : split_tokens(line)) {
        if (out.size() == most) break;
        auto v = parse_real(w);
        if (!v) break;
        out.push_back(*v);
    }
    return out;
}

double dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }
double length(const Vec3& u) { return std::sqrt(dot(u, u)); }

// The fractional coordinates of the Cartesian point `r` in the cell `a` (rows), by Cramer's
// rule: x_i = r . (a_j x a_k) / V.
Vec3 fractional(const Vec3& r, const Mat3& a) {
    auto cross = [](const Vec3& u, const Vec3& v) {
        return Vec3{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                    u[0] * v[1] - u[1] * v[0]};
    };
    // The sign of the volume matters: in a left-handed cell the triple products change sign as
    // well, and the quotients stay right. The cell must not be flat.
    const double v = cell_volume(a);
    return {dot(r, cross(a[1], a[2])) / v, dot(r, cross(a[2], a[0])) / v,
            dot(r, cross(a[0], a[1])) / v};
}

Vec3 cartesian(const Vec3& x, const Mat3& a) {
    Vec3 r{};
    // Row i of the cell is the vector that x[i] multiplies, which makes this the inverse of
    // fractional().
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) r[c] += x[i] * a[i][c];
    return r;
}

// The element symbols, for the species of a VASP 4 file named on its comment line.
constexpr std::array<std::string_view, 118> element_symbols{
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db",
    "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

// The species a VASP 4 file does not name: the element symbols at the start of its comment
// ("Si", "Mo2 S4", "Ga As bulk") when there are at least `count` of them, else "X1", "X2", ...
std::vector<std::string> species_of_comment(std::string_view comment, std::size_t count) {
    std::vector<std::string> out;
    for (auto word : split_tokens(comment)) {
        if (out.size() == count) break;
        // "Mo2" becomes "Mo". A word of digits alone becomes empty, matches no symbol and ends the
        // search.
        while (!word.empty() && std::isdigit(static_cast<unsigned char>(word.back())))
            word.remove_suffix(1);
        if (std::find(element_symbols.begin(), element_symbols.end(), word) ==
            element_symbols.end())
            break;
        out.emplace_back(word);
    }
    // With "Ga As bulk", a count of 2 is met before "bulk" is looked at; a count of 3 stops there
    // one name short and falls back to X1, X2, X3.
    if (out.size() == count) return out;
    out.clear();
    for (std::size_t i = 0; i < count; ++i) out.push_back("X" + std::to_string(i + 1));
    return out;
}

// Gives '\0' for a line with nothing but spaces and tabs, which blank() relies on.
char first_letter(std::string_view line) {
    const auto at = line.find_first_not_of(" \t");
    return at == std::string_view::npos ? '\0' : line[at];
}

bool blank(std::string_view line) { return first_letter(line) == '\0'; }

// A basis of the same lattice whose vectors are as short as adding whole multiples of the
// others makes them, shortest first (greedy reduction; in three dimensions its first vector is
// a shortest vector of the lattice). The search for overlapping ions then needs only the
// nearest periodic images.
Mat3 reduced_basis(Mat3 a) {
    auto norm2 = [](const Vec3& v) { return dot(v, v); };
    auto minus = [](const Vec3& u, const Vec3& v, double m) {
        return Vec3{u[0] - m * v[0], u[1] - m * v[1], u[2] - m * v[2]};
    };
    // The vectors change by whole multiples of one another, so the lattice stays the same. The cap
    // on rounds bounds the work should rounding keep producing changes.
    for (int round = 0; round < 200; ++round) {
        std::sort(a.begin(), a.end(),
                  [&](const Vec3& u, const Vec3& v) { return norm2(u) < norm2(v); });
        bool changed = false;
        auto take_if_shorter = [&](Vec3& v, const Vec3& candidate) {
            // The small relative margin keeps vectors of equal length, differing by rounding
            // alone, from replacing each other round after round.
            if (norm2(candidate) < norm2(v) * (1 - 1e-12)) {
                v = candidate;
                changed = true;
            }
        };
        // With a[0] = (1, 0, 0) and a[1] = (2.6, 1, 0) the multiple is round(2.6) = 3, which
        // leaves (-0.4, 1, 0).
        take_if_shorter(a[1], minus(a[1], a[0], std::round(dot(a[1], a[0]) / norm2(a[0]))));
        // The lattice vector of the plane of a[0] and a[1] nearest a[2]: the whole numbers
        // around the real solution of the projection.
        const double g00 = norm2(a[0]), g01 = dot(a[0], a[1]), g11 = norm2(a[1]);
        // x and y solve the two equations that make a[2] - x a[0] - y a[1] perpendicular to both
        // a[0] and a[1]. Since a[0] and a[1] may be oblique, rounding x and y separately can miss
        // the nearest lattice point, so four whole numbers around each are tried: for x = 0.4 they
        // are -1, 0, 1 and 2.
        const double r0 = dot(a[2], a[0]), r1 = dot(a[2], a[1]);
        const double det = g00 * g11 - g01 * g01;
        if (det > 0) {
            const double x = (r0 * g11 - r1 * g01) / det, y = (r1 * g00 - r0 * g01) / det;
            Vec3 best = a[2];
            for (double n :
                 {std::floor(x) - 1, std::floor(x), std::floor(x) + 1, std::floor(x) + 2})
                for (double m :
                     {std::floor(y) - 1, std::floor(y), std::floor(y) + 1, std::floor(y) + 2}) {
                    const Vec3 c = minus(minus(a[2], a[0], n), a[1], m);
                    if (norm2(c) < norm2(best)) best = c;
                }
            // Goes through the same test as a[1] so that a real gain sets `changed` and starts
            // another round, in which the new order may allow further shortening.
            take_if_shorter(a[2], best);
        }
        if (!changed) break;
    }
    // Needed when the rounds run out right after a change; otherwise the vectors are already in
    // order.
    std::sort(a.begin(), a.end(),
              [&](const Vec3& u, const Vec3& v) { return norm2(u) < norm2(v); });
    return a;
}

// Refuses two ions closer than overlap_distance, counting periodic images. Ions are put into
// bins at least that wide in the reduced cell, so only neighbouring bins are compared.
void refuse_overlaps(const Structure& s, const std::vector<long>& lines) {
    const double r = overlap_distance;
    const std::size_t n = s.ions();
    const Mat3 cell = reduced_basis(s.lattice.a);
    // This settles the overlap of an ion with its own images, so the search below compares
    // different ions only.
    if (length(cell[0]) < r)
        throw Error(s.file, lines.empty() ? 0 : lines[0],
                    "the lattice has a vector of length " + fixed_decimals(length(cell[0]), 4) +
                        " Ang, shorter than " + fixed_decimals(r, 1) +
                        " Ang: every ion overlaps its own periodic images");
    // Heights of the reduced cell: the distance between neighbouring lattice planes.
    const double volume = std::abs(cell_volume(cell));
    std::array<double, 3> height{};
    for (int k = 0; k < 3; ++k) {
        const Vec3& u = cell[(k + 1) % 3];
        const Vec3& v = cell[(k + 2) % 3];
        const Vec3 c{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                     u[0] * v[1] - u[1] * v[0]};
        // The volume over the area of the face spanned by the other two vectors: in a 4 x 5 x 6
        // box the first height is 120 / 30 = 4.
        height[k] = volume / length(c);
    }
    std::array<long, 3> bins{};
    // Rounding down keeps bins at least r wide: a height of 10.7 r gives 10 bins of 1.07 r. The
    // limit of 1e6 is applied before the cast so that a very large cell still fits a long.
    for (int k = 0; k < 3; ++k)
        bins[k] = std::max(1L, static_cast<long>(std::min(height[k] / r, 1e6)));
    // Keeps the number of bins in proportion to the ions, so a large empty cell does not use
    // memory for nothing. Halving a count makes its bins wider, so the width rule still holds. For
    // 2 ions the limit is 24, and 10 x 10 x 10 bins shrink to 2 x 2 x 5.
    const double most_bins = 8.0 * static_cast<double>(n) + 8;
    while (static_cast<double>(bins[0]) * static_cast<double>(bins[1]) *
               static_cast<double>(bins[2]) >
           most_bins) {
        const auto widest = std::max_element(bins.begin(), bins.end());
        *widest = std::max(1L, *widest / 2);
    }

    std::vector<Vec3> x(n);
    std::vector<long> bin_of(n);
    std::vector<std::vector<std::size_t>> members(
        static_cast<std::size_t>(bins[0] * bins[1] * bins[2]));
    auto bin_index = [&](long i, long j, long k) { return (i * bins[1] + j) * bins[2] + k; };
    std::vector<std::array<long, 3>> cell_of(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The stored coordinates refer to the original lattice, so they pass through Cartesian
        // space to reach the reduced cell.
        Vec3 f = fractional(cartesian(s.positions[i], s.lattice.a), cell);
        for (int k = 0; k < 3; ++k) {
            f[k] -= std::floor(f[k]);
            // Wrapping a tiny negative coordinate can round to exactly 1.0, which would fall one
            // past the last bin; the minimum puts it in the last one.
            cell_of[i][k] = std::min(bins[k] - 1, static_cast<long>(f[k] * bins[k]));
        }
        x[i] = f;
        members[static_cast<std::size_t>(bin_index(cell_of[i][0], cell_of[i][1], cell_of[i][2]))]
            .push_back(i);
    }

    // The pair with the earliest second ion, so the message names the first line that overlaps.
    std::size_t first = 0, second = n;
    // `second` equal to n means that no pair has been found.
    double distance = 0;
    // With two bins along an axis, +1 and -1 lead to the same bin, and with one bin both lead back
    // to the start. Leaving those out avoids comparing the same pairs again.
    auto offsets = [&](int k) {
        std::vector<long> out{0};
        if (bins[k] >= 2) out.push_back(1);
        if (bins[k] >= 3) out.push_back(-1);
        return out;
    };
    const auto off0 = offsets(0), off1 = offsets(1), off2 = offsets(2);
    for (std::size_t i = 0; i < n; ++i)
        for (long d0 : off0)
            for (long d1 : off1)
                for (long d2 : off2) {
                    const auto& c = cell_of[i];
                    // The bin count is added before the remainder because % gives a negative
                    // result for a negative operand: offset -1 from bin 0 of 5 becomes 4.
                    const long b =
                        bin_index((c[0] + d0 + bins[0]) % bins[0], (c[1] + d1 + bins[1]) % bins[1],
                                  (c[2] + d2 + bins[2]) % bins[2]);
                    for (std::size_t j : members[static_cast<std::size_t>(b)]) {
                        // A pair is handled from its lower ion. Of the overlapping pairs, the one
                        // with the smallest second ion is kept, and then the smallest first ion,
                        // so the report does not depend on the order in which bins are visited.
                        if (j <= i || j > second || (j == second && i >= first)) continue;
                        Vec3 d{x[j][0] - x[i][0], x[j][1] - x[i][1], x[j][2] - x[i][2]};
                        // Brings each difference to between -0.5 and 0.5, which keeps the image
                        // ranges below short.
                        for (double& v : d) v -= std::round(v);
                        std::array<long, 3> lo{}, hi{};
                        for (int k = 0; k < 3; ++k) {
                            // A fractional offset f along axis k puts the image at least |f| *
                            // height[k] away, so only shifts with |d + n| <= r / height can
                            // matter. With r / height = 0.2, d = 0.1 leaves n = 0 alone, while d =
                            // 0.45 gives the range 0 to -1, which is empty and rules the pair out
                            // without a distance being computed.
                            lo[k] = static_cast<long>(std::ceil(-r / height[k] - d[k]));
                            hi[k] = static_cast<long>(std::floor(r / height[k] - d[k]));
                        }
                        // Starting from r means that ions exactly r apart do not count as
                        // overlapping.
                        double nearest = r;
                        for (long n0 = lo[0]; n0 <= hi[0]; ++n0)
                            for (long n1 = lo[1]; n1 <= hi[1]; ++n1)
                                for (long n2 = lo[2]; n2 <= hi[2]; ++n2) {
                                    const Vec3 f{d[0] + static_cast<double>(n0),
                                                 d[1] + static_cast<double>(n1),
                                                 d[2] + static_cast<double>(n2)};
                                    nearest = std::min(nearest, length(cartesian(f, cell)));
                                }
                        if (nearest < r) {
                            first = i;
                            second = j;
                            distance = nearest;
                        }
                    }
                }
    if (second == n) return;
    // Ions are stored species by species, so the species is the first one whose running total
    // exceeds the zero-based ion index: with counts 2 and 4, ion 3 passes the total 2 and is found
    // under 6.
    auto species_of = [&](std::size_t ion) {
        std::size_t sum = 0;
        for (std::size_t t = 0; t < s.counts.size(); ++t) {
            sum += static_cast<std::size_t>(s.counts[t]);
            if (ion < sum) return s.species[t];
        }
        return std::string();
    };
    // A structure not read from a POSCAR (vasprun.xml, a Python object) has no lines to name.
    const bool has_lines = lines.size() == n;
    throw Error(s.file, has_lines ? lines[second] : 0,
                "ion " + std::to_string(second + 1) + " (" + species_of(second) + ") lies " +
                    fixed_decimals(distance, 4) + " Ang from ion " + std::to_string(first + 1) +
                    " (" + species_of(first) +
                    (has_lines ? ", line " + std::to_string(lines[first]) : std::string()) +
                    ") or a periodic image of it; ions closer than " + fixed_decimals(r, 1) +
                    " Ang overlap");
}

}  // namespace

// Reads the scale from lines[1] and the vectors from lines[2] to lines[4], and returns the vectors
// with the scale already applied. `axis_scale` receives the factor used along each Cartesian axis,
// which Cartesian positions need too.
LatticeVectors poscar_lattice(const std::vector<std::string_view>& lines, const std::string& file,
                              Vec3& axis_scale) {
    if (lines.size() < 5)
        throw Error(file, 0,
                    "has " + std::to_string(lines.size()) +
                        " lines; the scale factor and the three lattice vectors are expected on "
                        "lines 2 to 5");
    const auto scale = leading_numbers(lines[1], 3);
    if (scale.empty())
        throw Error(file, 2,
                    "expected the scale factor (one number, a negative one being the cell "
                    "volume, or three numbers, one per Cartesian axis), found " +
                        quoted(lines[1]));
    LatticeVectors lv;
    for (int i = 0; i < 3; ++i) {
        const auto v = leading_numbers(lines[static_cast<std::size_t>(i) + 2], 3);
        if (v.size() < 3)
            throw Error(file, i + 3,
                        "expected lattice vector " + std::to_string(i + 1) +
                            " as three numbers, found " +
                            quoted(lines[static_cast<std::size_t>(i) + 2]));
        lv.a[i] = {v[0], v[1], v[2]};
    }
    // The test for a flat cell is relative to the lengths, so that it does not depend on the
    // unit; it also refuses a vector of length 0.
    auto flat = [](const Mat3& a) {
        double product = 1.0;
        for (const auto& r : a) product *= std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        const double v = std::abs(cell_volume(a));
        // The comparisons are written negated so that a NaN also counts as flat. For lengths 3, 4
        // and 5 the product is 60, and the volume must exceed 6e-9.
        return !(product > 0.0) || !std::isfinite(product) || !(v > 1e-10 * product);
    };
    const char* no_volume =
        "the lattice vectors on lines 3 to 5 span no volume (one of them is zero or they lie "
        "in one plane)";
    // Tested before scaling because a negative scale factor is divided by this volume.
    if (flat(lv.a)) throw Error(file, 3, no_volume);
    if (scale.size() == 3) {
        for (double s : scale)
            if (!(s > 0.0))
                throw Error(
                    file, 2,
                    "three scale factors must each be greater than 0, found " + quoted(lines[1]));
        // The factors act on Cartesian components, that is on the columns of the matrix, not on
        // whole vectors. They are then contained in the matrix, so `scale` is left at 1.
        for (auto& row : lv.a)
            for (int c = 0; c < 3; ++c) row[c] *= scale[c];
        lv.scale = 1.0;
        axis_scale = {scale[0], scale[1], scale[2]};
    } else {
        double s = scale[0];
        if (s == 0.0) throw Error(file, 2, "the scale factor is 0");
        // A negative number is the volume of the cell in cubic Angstrom.
        if (s < 0.0) s = std::cbrt(-s / std::abs(cell_volume(lv.a)));
        // With an unscaled volume of 64 and a scale of -512, s is the cube root of 512 / 64, which
        // is 2, and the scaled volume is 64 * 8 = 512.
        for (auto& row : lv.a)
            for (double& x : row) x *= s;
        // Kept as a record of the factor; the vectors already contain it and must not be
        // multiplied by it again.
        lv.scale = s;
        axis_scale = {s, s, s};
    }
    // Tested again because extreme factors can make the lengths overflow or vanish. The vectors
    // passed the first test, so the message names the line of the scale.
    if (flat(lv.a)) throw Error(file, 2, no_volume);
    return lv;
}

void check_structure(const Structure& s) {
    if (s.counts.size() != s.species.size())
        throw Error(s.file, 0,
                    "names " + std::to_string(s.species.size()) + " species but gives " +
                        std::to_string(s.counts.size()) + " ion counts");
    // Summed in a wider type than the counts, so that large counts do not overflow the total.
    long long total = 0;
    for (int c : s.counts) {
        if (c < 0) throw Error(s.file, 0, "holds a negative ion count, " + std::to_string(c));
        total += c;
    }
    if (total == 0 || s.positions.empty())
        throw Error(s.file, 0, "holds no atoms: the ion counts add up to 0");
    if (static_cast<std::size_t>(total) != s.positions.size())
        throw Error(s.file, 0,
                    "the ion counts add up to " + std::to_string(total) + " ions, but " +
                        std::to_string(s.positions.size()) + " positions are given");
    double product = 1.0;
    for (int i = 0; i < 3; ++i) {
        const double l = length(s.lattice.a[i]);
        // Refusing infinite, NaN and oversized lengths here keeps the product used by the volume
        // test finite.
        if (!std::isfinite(l) || l > largest_cell_vector)
            throw Error(s.file, 0,
                        "lattice vector " + std::to_string(i + 1) + " is " + shortest_repr(l) +
                            " Ang long; a structure's lattice vectors are at most " +
                            shortest_entry_text(largest_cell_vector) + " Ang long");
        product *= l;
    }
    const double volume = std::abs(cell_volume(s.lattice.a));
    if (!(product > 0.0) || !(volume > 1e-10 * product))
        throw Error(s.file, 0,
                    "the lattice vectors span no volume (one of them is zero or they lie in one "
                    "plane)");
    for (std::size_t i = 0; i < s.positions.size(); ++i)
        for (double c : s.positions[i])
            if (!std::isfinite(c) || std::abs(c) > 1e9)
                throw Error(s.file, 0,
                            "the position of ion " + std::to_string(i + 1) +
                                " lies outside any reasonable range of the cell");
    // The empty list makes the overlap message name the ions without line numbers.
    refuse_overlaps(s, {});
}

namespace {

// A vasprun.xml (or vasprun.xml.gz) rather than a POSCAR: the name says so, or the text starts
// with '<'. Only the first bytes are looked at, the file may be large.
bool is_vasprun(const std::string& path) {
    const auto ends_with = [&](const std::string& tail) {
        // The size is compared first because the subtraction would wrap for a path shorter than
        // the tail.
        return path.size() >= tail.size() &&
               path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends_with(".xml") || ends_with(".xml.gz")) return true;
    std::ifstream in(path, std::ios::binary);
    char c = 0;
    // The first character that is not white space decides. A file that cannot be opened yields
    // none and counts as not XML, which leaves it to the text reader.
    for (int i = 0; i < 4096 && in.get(c); ++i)
        if (!std::isspace(static_cast<unsigned char>(c))) return c == '<';
    return false;
}

}  // namespace

Structure read_structure(const std::string& path) {
    if (is_vasprun(path)) {
        VasprunOptions options;
        // Only the structure is used here, so the density of states is not requested.
        options.dos = false;
        Structure s = read_vasprun(path, options).structure;
        // Tested ahead of check_structure so that a file without a structure gets its own message
        // rather than one about ion counts.
        if (s.positions.empty())
            throw Error(path, 0, "holds no <structure> (lattice vectors and positions)");
        check_structure(s);
        return s;
    }
    return parse_structure(read_text_file(path), path);
}

Structure parse_structure(std::string_view text, const std::string& file) {
    const auto lines = split_lines(text);
    // Needed for text passed in directly, which has not been through is_vasprun.
    if (!lines.empty() && first_letter(lines[0]) == '<')
        throw Error(file, 1, "is an XML file, not a POSCAR or CONTCAR structure file");
    Structure s;
    s.file = file;
    // The comment is trimmed at both ends and kept, since it may have to supply the species names
    // further down.
    if (!lines.empty()) {
        const std::string_view c = lines[0];
        const auto from = c.find_first_not_of(" \t");
        if (from != std::string_view::npos)
            s.comment = std::string(c.substr(from, c.find_last_not_of(" \t") - from + 1));
    }
    Vec3 axis_scale{};
    s.lattice = poscar_lattice(lines, file, axis_scale);
    // No crystal computed has such cells; positions in them lose their digits on writing.
    for (int i = 0; i < 3; ++i)
        if (!(length(s.lattice.a[i]) <= largest_cell_vector))
            throw Error(file, i + 3,
                        "lattice vector " + std::to_string(i + 1) + " is " +
                            shortest_repr(length(s.lattice.a[i])) +
                            " Ang long; a structure's lattice vectors are at most " +
                            shortest_entry_text(largest_cell_vector) + " Ang long");

    // Line 6: species names (VASP 5 and 6) or already the ion counts (VASP 4).
    std::size_t at = 5;  // index of the line read next; its line number is at + 1
    // Captures `at` by reference, so the message names the line being looked for at the time of
    // the call.
    auto missing = [&](const std::string& what) {
        return Error(file, 0,
                     "has " + std::to_string(lines.size()) + " lines; " + what +
                         " expected on line " + std::to_string(at + 1));
    };
    if (lines.size() <= at) throw missing("the species names or the ion counts are");
    const auto first_words = split_tokens(lines[at]);
    if (first_words.empty())
        throw Error(file, 6, "expected the species names or the ion counts, found an empty line");
    // Serves as a flag and as the line number of the names: "Si O" gives 6, while "2 4" gives 0
    // and the same line is then read as the counts.
    const long names_line = std::isalpha(static_cast<unsigned char>(first_words[0][0])) ? 6 : 0;
    if (names_line) {
        for (auto w : first_words) {
            // "Ta/b94d0231aa3": the name, then the hash of the potential VASP 6 adds.
            const auto slash = w.find('/');
            // A word that begins with a slash has no name before it and is kept whole.
            if (slash != std::string_view::npos && slash > 0) w = w.substr(0, slash);
            s.species.emplace_back(w);
        }
        ++at;
        if (lines.size() <= at) throw missing("the ion counts are");
    }
    // Stored because `at` moves on while later messages still refer to this line.
    const long counts_line = static_cast<long>(at) + 1;
    const auto count_words = split_tokens(lines[at]);
    if (count_words.empty())
        throw Error(file, counts_line,
                    "expected the number of ions of each species, found an empty line");
    long long total = 0;
    for (auto w : count_words) {
        const auto v = parse_whole(w);
        // The upper limit keeps the cast to int exact. A count of 0 is accepted for a single
        // species, provided that the total is not 0.
        if (!v || *v < 0 || *v > 100000000)
            throw Error(
                file, counts_line,
                "expected the number of ions of each species as whole numbers, found " + quoted(w));
        s.counts.push_back(static_cast<int>(*v));
        total += *v;
    }
    if (names_line && s.species.size() != s.counts.size())
        throw Error(file, counts_line,
                    "holds " + std::to_string(s.counts.size()) + " ion counts for the " +
                        std::to_string(s.species.size()) + " species names of line 6");
    // Done after the counts are read, since their number says how many names are needed.
    // `species_named` records that the names were not given on a line of their own.
    if (!names_line) {
        s.species = species_of_comment(s.comment, s.counts.size());
        s.species_named = false;
    }
    if (total == 0) throw Error(file, counts_line, "holds no atoms: the ion counts add up to 0");
    ++at;

    // This line is optional, and its first letter is enough to recognise it.
    if (at < lines.size() && (first_letter(lines[at]) == 'S' || first_letter(lines[at]) == 's'))
        ++at;  // "Selective dynamics": flags follow each position
    if (at >= lines.size()) throw missing("\"Direct\" or \"Cartesian\" is");
    const char mode = first_letter(lines[at]);
    const bool cartesian_mode = mode == 'C' || mode == 'c' || mode == 'K' || mode == 'k';
    if (!cartesian_mode && mode != 'D' && mode != 'd')
        throw Error(file, static_cast<long>(at) + 1,
                    "expected \"Direct\" or \"Cartesian\" before the positions, found " +
                        quoted(lines[at]));
    ++at;

    // One position line per ion; the counts decide how many.
    const std::size_t first_position = at;
    auto short_of_positions = [&](std::size_t found) {
        const std::string where = found == 0
                                      ? "none follows line " + std::to_string(first_position)
                                      : "only " + std::to_string(found) + " follow, on lines " +
                                            std::to_string(first_position + 1) + " to " +
                                            std::to_string(first_position + found);
        return "the ion counts on line " + std::to_string(counts_line) + " add up to " +
               std::to_string(total) + " ions, but " + where;
    };
    // Checked before anything is reserved, so the memory set aside for positions is bounded by the
    // lines present and not by a mistyped count.
    if (lines.size() - std::min(lines.size(), first_position) < static_cast<std::size_t>(total)) {
        // Find where the positions stop, to name that line.
        std::size_t found = 0;
        while (first_position + found < lines.size() &&
               leading_numbers(lines[first_position + found], 3).size() == 3)
            ++found;
        throw Error(file, static_cast<long>(first_position + found) + 1, short_of_positions(found));
    }
    std::vector<long> position_lines;
    position_lines.reserve(static_cast<std::size_t>(total));
    s.positions.reserve(static_cast<std::size_t>(total));
    for (std::size_t i = 0; i < static_cast<std::size_t>(total); ++i) {
        const std::size_t index = first_position + i;
        const long line_no = static_cast<long>(index) + 1;
        const auto v = leading_numbers(lines[index], 3);
        if (v.size() < 3) {
            // An empty line means that the positions ended early, so the message compares them
            // with the counts; other text is reported as a malformed position.
            if (blank(lines[index])) throw Error(file, line_no, short_of_positions(i));
            throw Error(file, line_no,
                        "expected the position of ion " + std::to_string(i + 1) +
                            " as three numbers, found " + quoted(lines[index]));
        }
        Vec3 x{v[0], v[1], v[2]};
        if (cartesian_mode) {
            // Positions need the same factors as the lattice before conversion, because the
            // lattice is already scaled. With scale 2 and a cubic edge of 3, the edge is 6, and a
            // Cartesian 1.5 becomes 3 and then the fraction 0.5.
            for (int c = 0; c < 3; ++c) x[c] *= axis_scale[c];
            x = fractional(x, s.lattice.a);
        }
        // Runs after the conversion, so the bound applies to fractional coordinates in both modes.
        for (double c : x)
            if (!std::isfinite(c) || std::abs(c) > 1e9)
                throw Error(
                    file, line_no,
                    "the position of ion " + std::to_string(i + 1) +
                        " lies outside any reasonable range of the cell: " + quoted(lines[index]));
        s.positions.push_back(x);
        // Filled in step with the positions, so entry i is the line of ion i, as refuse_overlaps
        // expects.
        position_lines.push_back(line_no);
    }
    // A further position line means the counts are short of the positions; after the positions
    // VASP has an empty line (or a line naming the coordinates of the velocities).
    const std::size_t after = first_position + static_cast<std::size_t>(total);
    if (after < lines.size() && leading_numbers(lines[after], 3).size() == 3)
        throw Error(file, static_cast<long>(after) + 1,
                    "holds a position beyond the " + std::to_string(total) +
                        " ions that the counts on line " + std::to_string(counts_line) +
                        " add up to");
    refuse_overlaps(s, position_lines);
    return s;
}

// The lattice is stored scaled and the positions fractional, so the scale is written as 1.0 and
// the mode as Direct whatever the input used. Species names are written out, including those taken
// from the comment or made up as X1, X2.
std::string poscar_text(const Structure& s) {
    auto number = [](double v) {
        // 5e-13 is half a unit of the twelfth decimal, so smaller values would print as zeros
        // anyway, possibly with a minus sign.
        if (std::abs(v) < 5e-13) v = 0;  // no "-0.000000000000"
        std::string t = fixed_decimals(v, 12);
        // Pads to 20 characters: "0.500000000000" has 14 and gets 6 spaces. A longer number still
        // gets one space, so that neighbours do not run together.
        return std::string(t.size() < 20 ? 20 - t.size() : 1, ' ') + t;
    };
    std::string out = s.comment + "\n1.0\n";
    for (const auto& row : s.lattice.a)
        out += number(row[0]) + number(row[1]) + number(row[2]) + "\n";
    for (const auto& name : s.species) out += "   " + name;
    out += "\n";
    for (int c : s.counts) out += "   " + std::to_string(c);
    out += "\nDirect\n";
    for (const auto& x : s.positions) out += number(x[0]) + number(x[1]) + number(x[2]) + "\n";
    return out;
}

}  // namespace orvalis
