/*
 * Builds the table of named k-points and the path between them for one crystal system, then turns
 * the path's segment lengths into k-point counts. Kpoint_path looks the label up, runs the
 * matching table function and refuses a result with coordinates that are not finite. A table
 * function checks the parameters it reads, may then sort the lengths or rewrite alpha in the
 * object itself, and hands formulas and path text to make_table. Those changes stay in the object
 * after a success, so a caller sees the parameters as the table used them. min_distance works on a
 * path and points given to it and reads only factor from the object.
 */
#include "kpath/k_points.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/word_list.hpp"
#include "kpath/crystal_systems.hpp"

namespace orvalis {

namespace {

constexpr double pi = std::numbers::pi;

// Degrees to radians, as x * (pi / 180).
double rad(double degrees) { return degrees * (pi / 180.0); }

std::string num(double v) { return shortest_entry_text(v); }

// The label of a point key: a Greek name gets a backslash, a trailing digit becomes a
// subscript ("Gamma" -> "\Gamma", "Sigma1" -> "\Sigma_1", "Z1" -> "Z_1", "X" -> "X").
std::string label_of(std::string_view key) {
    std::string_view name = key;
    std::string_view digit;
    // The empty test must come before back(), which needs at least one character, and the cast
    // keeps a negative char out of isdigit. Only one digit is split off, so a key may end in one
    // digit at most: "X12" would leave the name "X1", which is longer than one letter and would
    // wrongly count as Greek.
    if (!key.empty() && std::isdigit(static_cast<unsigned char>(key.back()))) {
        name = key.substr(0, key.size() - 1);
        digit = key.substr(key.size() - 1);
    }
    std::string out;
    if (name.size() > 1) out += '\\';  // Gamma, Sigma: every multi-letter key is a Greek letter
    out += name;
    if (!digit.empty()) {
        out += '_';
        out += digit;
    }
    return out;
}

// Splits a path written as keys joined by '-' (one segment per hyphen) and '|' (a new run),
// e.g. "Gamma-X-M|M-R", into its segments.
Path parse_path(std::string_view text) {
    Path path;
    std::size_t run_start = 0;
    // The bound is <= because the last run has no '|' after it: its end is set to text.size(), so
    // run_start becomes size + 1 and the loop stops. The inner loop over the hyphens ends in the
    // same way.
    while (run_start <= text.size()) {
        std::size_t run_end = text.find('|', run_start);
        if (run_end == std::string_view::npos) run_end = text.size();
        std::string_view run = text.substr(run_start, run_end - run_start);
        std::string previous;
        std::size_t pos = 0;
        while (pos <= run.size()) {
            std::size_t dash = run.find('-', pos);
            if (dash == std::string_view::npos) dash = run.size();
            std::string key(run.substr(pos, dash - pos));
            // previous starts empty in each run, so the first key only opens the run and no
            // segment crosses a '|'. "Gamma-X-M|M-R" gives Gamma-X, X-M and M-R. An empty text
            // gives no segment.
            if (!previous.empty()) path.push_back({previous, key});
            previous = key;
            pos = dash + 1;
        }
        run_start = run_end + 1;
    }
    return path;
}

struct Named_point {
    const char* key;
    Coordinates point;
};

// Gamma is put in here for every table, which is why the lists below leave it out. The keys in the
// path text are not compared with the points at this stage; a name without a point is refused only
// when min_distance looks it up. A new table therefore needs each key spelled the same way in both
// places.
Lattice_table make_table(std::string variant, std::initializer_list<Named_point> points,
                         std::string_view path) {
    Lattice_table table;
    table.variant = std::move(variant);
    table.points["Gamma"] = Point_entry{{0.0, 0.0, 0.0}, "\\Gamma"};
    for (const auto& p : points) table.points[p.key] = Point_entry{p.point, label_of(p.key)};
    table.path = parse_path(path);
    return table;
}

// Refusals of parameters a table reads; the generator is left unchanged by them.
void require_lengths(const K_points& k, bool read_b) {
    // The condition is written as a negation so that a value that is not a number, for which every
    // comparison is false, is refused along with zero, negative and infinite lengths. read_b is
    // false for a lattice that has no use for b, whose value may then be anything.
    auto check = [](const char* name, double v) {
        if (!(std::isfinite(v) && v > 0))
            throw Error("lattice parameter " + std::string(name) + " = " + num(v) +
                        " Ang: a lattice length must be above zero");
    };
    check("a", k.lattice_a);
    if (read_b) check("b", k.lattice_b);
    check("c", k.lattice_c);
}

// Both ends are excluded because the formulas divide by sines, which vanish at 0 and 180 degrees.
// The negated test also refuses a value that is not a number.
void require_angle(const char* name, double v) {
    if (!(v > 0 && v < 180))
        throw Error("angle " + std::string(name) + " = " + num(v) +
                    " deg: a lattice angle must lie strictly between 0 and 180 degrees");
}

// The lattice's coordinates are formulas in squares and ratios of the lengths and in sines and
// cosines of the angles; lengths whose squares leave the range of doubles (beyond about
// 1.3e154, or below about 1.5e-154) can make them infinite or not a number. Such a table is
// refused naming the parameters this lattice reads (as entered, before any sorting) and, where
// it is their size, which of them are too large or too small.
void require_finite_points(const Lattice_table& table, const K_points& entered) {
    // The whole table is scanned, including points the path does not visit. Tables made of
    // constants pass here at once, so the messages below concern only lattices whose points are
    // computed.
    bool finite = true;
    for (const auto& [key, entry] : table.points)
        for (double v : entry.point) finite = finite && std::isfinite(v);
    if (finite) return;

    const std::string& label = entered.ibrav;
    // These label tests decide which parameters the message lists, so they have to agree with the
    // labels in crystal_systems() and with what the table functions read. rfind with position 0
    // tests for a prefix, which covers all centrings of a family in one go.
    const bool two_lengths = label == "Tetragonal, body-centered, tI";
    const bool three_lengths =
        label.rfind("Orthorhombic, ", 0) == 0 || label.rfind("Monoclinic, ", 0) == 0;
    std::vector<std::pair<const char*, double>> lengths;
    if (two_lengths) lengths = {{"a", entered.lattice_a}, {"c", entered.lattice_c}};
    if (three_lengths)
        lengths = {{"a", entered.lattice_a}, {"b", entered.lattice_b}, {"c", entered.lattice_c}};
    std::vector<std::pair<const char*, double>> angles;
    if (label.rfind("Monoclinic, ", 0) == 0)
        angles = {{"alpha", entered.alpha}, {"beta", entered.beta}, {"gamma", entered.gamma}};
    if (label == "Rhombohedral, primitive, hR") angles = {{"alpha", entered.alpha}};

    // The squares are tested, not the lengths, since the formulas work with squares. 1e155 is a
    // finite length but its square overflows to infinity, and 1e-155 has a square of 1e-310, below
    // the smallest normal double.
    std::vector<std::string> large, small, all;
    for (const auto& [name, v] : lengths) {
        const std::string text = std::string(name) + " = " + num(v);
        all.push_back(text);
        if (!std::isfinite(v * v)) large.push_back(text);
        if (v * v < std::numeric_limits<double>::min()) small.push_back(text);
    }
    auto refuse = [](const std::vector<std::string>& named, const char* size, const char* way) {
        const bool one = named.size() == 1;
        throw Error(std::string(one ? "lattice parameter " : "lattice parameters ") +
                    join_words(named, "and") + " Ang" + (one ? " is" : " are") + " too " + size +
                    " for the points of the path to be computed (their coordinates are not "
                    "finite numbers); only the ratios of the lengths matter, so scale all "
                    "lengths " +
                    way + " in the same ratio");
    };
    // refuse throws, so the lines after these two run only when there are both too large and too
    // small lengths, or neither. Scaling all lengths one way would not help then, and the general
    // message lists everything instead.
    if (!large.empty() && small.empty()) refuse(large, "large", "down");
    if (large.empty() && !small.empty()) refuse(small, "small", "up");
    std::string given;
    if (!all.empty()) given = "the lengths " + join_words(all, "and") + " Ang";
    std::vector<std::string> angle_texts;
    for (const auto& [name, v] : angles) angle_texts.push_back(std::string(name) + " = " + num(v));
    // The text starts with "the angle" when no lengths were listed, as for the rhombohedral
    // lattice, and with " and the angle" otherwise. The std::string in the second piece is what
    // makes + join text, because two plain literals cannot be added.
    if (!angle_texts.empty())
        given += (given.empty() ? "the angle" : " and the angle") +
                 std::string(angle_texts.size() == 1 ? " " : "s ") +
                 join_words(angle_texts, "and") + " deg";
    throw Error("the points of the path are not finite numbers for " + given +
                ": the lengths differ too much in size, or an angle lies too close to 0 or 180 "
                "degrees");
}

}  // namespace

// Stores the values without checking them. Lengths and angles are checked by the table function
// that reads them and factor by check_factor, so an object with unusable values can exist until it
// is used.
K_points::K_points(std::string ibrav_, double a, double b, double c, double alpha_, double beta_,
                   double gamma_, long long factor_)
    : ibrav(std::move(ibrav_)),
      lattice_a(a),
      lattice_b(b),
      lattice_c(c),
      alpha(alpha_),
      beta(beta_),
      gamma(gamma_),
      factor(factor_) {}

// Returns nullopt for a label that is not one of the known crystal systems and throws for
// parameters the lattice cannot use.
std::optional<Lattice_table> K_points::Kpoint_path() {
    // The copy has to be made before lattice_table(), which may sort the lengths and overwrite
    // alpha. It serves twice: the message names the values as the user typed them, and the catch
    // block restores them. Refusals thrown inside lattice_table() need no restoring because the
    // table functions finish their checks before they change the object; a new table function must
    // keep to that order.
    const K_points entered = *this;
    std::optional<Lattice_table> table = lattice_table();
    if (table) {
        try {
            require_finite_points(*table, entered);
        } catch (...) {
            *this = entered;  // a refusal leaves the parameters as they were entered
            throw;
        }
    }
    return table;
}

std::optional<Lattice_table> K_points::lattice_table() {
    // The row holds a pointer to a member function, called here on this object, so a table
    // function can change the object's parameters.
    if (const CrystalSystem* s = crystal_system_of(ibrav)) return (this->*(s->table))();
    return std::nullopt;
}

// Plain Euclidean distance between the coordinate triples as they stand in the table; no lattice
// parameter enters. Gamma to M at (0.5, 0.5, 0) is 0.7071 whatever the cell measures. A coordinate
// that is not finite gives a result that is not finite, which min_distance tests for.
double K_points::Length(const Coordinates& p1, const Coordinates& p2) {
    const double dx = p1[0] - p2[0];
    const double dy = p1[1] - p2[1];
    const double dz = p1[2] - p2[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Accepts 2 up to and including max_kpoints_per_segment.
void K_points::check_factor() const {
    if (factor < 2)
        throw Error("Minimum # of points: " + std::to_string(factor) +
                    " is below 2; each segment needs at least its two end points");
    if (factor > max_kpoints_per_segment)
        throw Error("Minimum # of points: " + std::to_string(factor) + " is above " +
                    std::to_string(max_kpoints_per_segment) + " k-points per segment");
}

// Returns one k-point count per segment, in path order, not a distance: the shortest segment gets
// factor points and the others proportionally more. With factor 10 on the cubic table, Gamma-X
// (0.5) gets 10, M-Gamma (0.7071) gets 14 and Gamma-R (0.8660) gets 17. The factor is checked
// first, so a bad one is refused even for an empty path, which otherwise gives an empty list.
List_data K_points::min_distance(const Path& path, const Points& points) const {
    check_factor();
    List_data counts;
    if (path.empty()) return counts;

    auto name = [](const Segment& s) { return s[0] + " --> " + s[1]; };
    std::vector<double> lengths;
    lengths.reserve(path.size());
    for (const auto& seg : path) {
        auto from = points.find(seg[0]);
        auto to = points.find(seg[1]);
        if (from == points.end() || to == points.end())
            throw Error("segment " + name(seg) + " names a point that is not in the table");
        const double d = Length(from->second.point, to->second.point);
        if (!std::isfinite(d))
            throw Error("segment " + name(seg) + " has a length that is not a finite number (" +
                        shortest_repr(d) + "); change the parameters");
        lengths.push_back(d);
    }
    // lengths has one entry per segment in path order, so an offset into it is also an index into
    // path. Of several equally short segments the first is the one named in messages.
    const auto shortest = std::min_element(lengths.begin(), lengths.end());
    const double dmin = *shortest;
    const Segment& short_seg = path[static_cast<std::size_t>(shortest - lengths.begin())];
    // Must come before the divisions by dmin below. It happens at special parameters where two
    // neighbouring points of a path merge, for example Y and Sigma of BCT2 when a equals c.
    if (dmin == 0)
        throw Error("segment " + name(short_seg) +
                    " has length zero (its two points coincide for these parameters); untick "
                    "it or change the parameters");

    const double F = static_cast<double>(factor);
    // A count is (d / dmin) * factor: the longest segment gets the largest. When even the
    // smallest factor, 2, gives it more than the limit, the shortest segment is next to zero
    // length; otherwise the factor alone is too large for these segments.
    const auto longest = std::max_element(lengths.begin(), lengths.end());
    const double ratio = *longest / dmin;
    // Testing the longest segment covers all the others. The product is formed in the same order
    // as in the counts below, so both round alike and no count can pass the limit; the bound also
    // keeps the conversion to long long in range.
    auto fits = [&](double f) { return ratio * f <= static_cast<double>(max_kpoints_per_segment); };
    if (!fits(F)) {
        const Segment& long_seg = path[static_cast<std::size_t>(longest - lengths.begin())];
        if (!fits(2.0))
            throw Error("shortest segment " + name(short_seg) + " is nearly of length zero (" +
                        shortest_repr(dmin) + "), so segment " + name(long_seg) +
                        " would get more than " + std::to_string(max_kpoints_per_segment) +
                        " k-points; untick it or change the parameters");
        // The largest factor that fits, found from the quotient and settled with the same
        // product as the counts.
        long long most = static_cast<long long>(
            std::floor(static_cast<double>(max_kpoints_per_segment) / ratio));
        while (most > 2 && !fits(static_cast<double>(most))) --most;
        while (fits(static_cast<double>(most + 1))) ++most;
        throw Error("Minimum # of points: " + std::to_string(factor) + " would give segment " +
                    name(long_seg) + ", " + fixed_decimals(ratio, 3) +
                    " times as long as the shortest segment " + name(short_seg) + ", more than " +
                    std::to_string(max_kpoints_per_segment) +
                    " k-points; for these segments it can be at most " + std::to_string(most));
    }
    counts.reserve(path.size());
    // The conversion cuts off the fraction, so 17.32 becomes 17. The shortest segment has d / dmin
    // equal to 1 and gets exactly factor; no segment gets fewer.
    for (double d : lengths) counts.push_back(static_cast<long long>((d / dmin) * F));
    return counts;
}

// Sorts in ascending order and writes the result back to the object: 5, 3, 4 become a = 3, b = 4,
// c = 5. The callers run it only when sort_lengths is set; otherwise the formulas take the lengths
// as entered.
void K_points::order_parameters() {
    double v[3] = {lattice_a, lattice_b, lattice_c};
    std::sort(v, v + 3);
    lattice_a = v[0];
    lattice_b = v[1];
    lattice_c = v[2];
}

// Moves the angle that differs from 90 into alpha, the only angle the monoclinic formulas read.
// beta is looked at first, so it wins if gamma differs too; with both at 90, alpha stays. 90, 110,
// 90 gives alpha = 110. The comparison is exact, so 90.001 counts as different. beta and gamma are
// kept, so a second call changes nothing.
void K_points::angle_monoclinic() {
    if (beta != 90)
        alpha = beta;
    else if (gamma != 90)
        alpha = gamma;
}

// ---- Cubic, hexagonal, primitive tetragonal and orthorhombic: fixed tables ----

Lattice_table K_points::Kpoint_cubic() {
    // No lattice parameter is read in this group of tables, so none is checked, and even unusable
    // lengths do not lead to a refusal.
    return make_table("CUB",
                      {{"M", {0.5, 0.5, 0.0}}, {"R", {0.5, 0.5, 0.5}}, {"X", {0.0, 0.5, 0.0}}},
                      "Gamma-X-M-Gamma-R-X|M-R");
}

Lattice_table K_points::Kpoint_fcc() {
    return make_table("FCC",
                      {{"K", {0.375, 0.375, 0.75}},
                       {"L", {0.5, 0.5, 0.5}},
                       {"U", {0.625, 0.25, 0.625}},
                       {"W", {0.5, 0.25, 0.75}},
                       {"X", {0.5, 0.0, 0.5}}},
                      "Gamma-X-W-K-Gamma-L-U-W-L-K|U-X");
}

Lattice_table K_points::Kpoint_bcc() {
    // The minus sign in H affects the k-point counts, because distances use the coordinates as
    // written: P-H is 0.829 long with it and would be 0.433 without it.
    return make_table("BCC",
                      {{"H", {0.5, -0.5, 0.5}}, {"N", {0.0, 0.0, 0.5}}, {"P", {0.25, 0.25, 0.25}}},
                      "Gamma-H-N-Gamma-P-H|P-N");
}

Lattice_table K_points::Kpoint_hexagonal() {
    // One third is the decimal 0.33333 here, which enters the segment lengths.
    return make_table("HEX",
                      {{"A", {0.0, 0.0, 0.5}},
                       {"H", {0.33333, 0.33333, 0.5}},
                       {"K", {0.33333, 0.33333, 0.0}},
                       {"L", {0.5, 0.0, 0.5}},
                       {"M", {0.5, 0.0, 0.0}}},
                      "Gamma-M-K-Gamma-A-L-H-A|L-M|K-H");
}

Lattice_table K_points::Kpoint_tetragonal() {
    return make_table("TET",
                      {{"A", {0.5, 0.5, 0.5}},
                       {"M", {0.5, 0.5, 0.0}},
                       {"R", {0.0, 0.5, 0.5}},
                       {"X", {0.0, 0.5, 0.0}},
                       {"Z", {0.0, 0.0, 0.5}}},
                      "Gamma-X-M-Gamma-Z-R-A-Z|X-R|M-A");
}

Lattice_table K_points::Kpoint_orthorhombic() {
    return make_table("ORC",
                      {{"R", {0.5, 0.5, 0.5}},
                       {"S", {0.5, 0.5, 0.0}},
                       {"T", {0.0, 0.5, 0.5}},
                       {"U", {0.5, 0.0, 0.5}},
                       {"X", {0.5, 0.0, 0.0}},
                       {"Y", {0.0, 0.5, 0.0}},
                       {"Z", {0.0, 0.0, 0.5}}},
                      "Gamma-X-S-Y-Gamma-Z-U-R-T-Z|Y-T|U-X|S-R");
}

// ---- Body-centred tetragonal: a and c as entered ----

Lattice_table K_points::Kpoint_body_tetragonal() {
    // b is not checked because it plays no part. The lengths are not sorted either: which of a and
    // c is longer selects the table, and sorting would lose that.
    require_lengths(*this, false);
    const double a = lattice_a, c = lattice_c;
    if (c < a) {
        // With c < a, eta lies between 0.25 and 0.5. a = 4 and c = 2 give eta = (1 + 0.25) / 4 =
        // 0.3125, so Z1 is (-0.3125, 0.6875, 0.3125).
        const double eta = (1 + (c * c) / (a * a)) / 4;
        return make_table("BCT1",
                          {{"M", {-0.5, 0.5, 0.5}},
                           {"N", {0.0, 0.5, 0.0}},
                           {"P", {0.25, 0.25, 0.25}},
                           {"X", {0.0, 0.0, 0.5}},
                           {"Z", {eta, eta, -eta}},
                           {"Z1", {-eta, 1 - eta, eta}}},
                          "Gamma-X-M-Gamma-Z-P-N-Z1-M|X-P");
    }
    // Reached for c >= a. a = 2 and c = 4 give eta = 0.3125 and zeta = 4 / 32 = 0.125. At a = c
    // both are 0.5, which puts Y on Sigma and Sigma1 on Z, and min_distance then refuses the
    // segments between them.
    const double eta = (1 + (a * a) / (c * c)) / 4;
    const double zeta = (a * a) / (2 * (c * c));
    return make_table("BCT2",
                      {{"N", {0.0, 0.5, 0.0}},
                       {"P", {0.25, 0.25, 0.25}},
                       {"Sigma", {-eta, eta, eta}},
                       {"Sigma1", {eta, 1 - eta, -eta}},
                       {"X", {0.0, 0.0, 0.5}},
                       {"Y", {-zeta, zeta, 0.5}},
                       {"Y1", {0.5, 0.5, -zeta}},
                       {"Z", {0.5, 0.5, -0.5}}},
                      "Gamma-X-Y-Sigma-Gamma-Z-Sigma1-N-P-Y1-Z|X-P");
}

// ---- Centred orthorhombic: lengths sorted first ----

Lattice_table K_points::Kpoint_face_orthorhombic() {
    // Checked before the sort, so that a message names the length under the letter it was entered
    // with and a refusal leaves the object as it was. The other tables that sort follow the same
    // order.
    require_lengths(*this, true);
    if (sort_lengths) order_parameters();
    const double a = lattice_a, b = lattice_b, c = lattice_c;
    const double a2 = a * a, b2 = b * b, c2 = c * c;
    // The comparison of 1/b^2 + 1/c^2 with 1/a^2 picks the variant. Lengths 4, 5, 6 give 0.0678
    // against 0.0625, hence ORCF2; 3, 4, 5 give 0.1025 against 0.1111, hence ORCF1. ORCF3 needs
    // the two sums to be equal as doubles.
    const double s = 1 / b2 + 1 / c2;
    const double t = 1 / a2;
    if (s > t) {
        const double eta = (1 + a2 / b2 - a2 / c2) / 4;
        const double delta = (1 + b2 / a2 - b2 / c2) / 4;
        const double phi = (1 + c2 / b2 - c2 / a2) / 4;
        return make_table("ORCF2",
                          {{"C", {0.5, 0.5 - eta, 1 - eta}},
                           {"C1", {0.5, 0.5 + eta, eta}},
                           {"D", {0.5 - delta, 0.5, 1 - delta}},
                           {"D1", {0.5 + delta, 0.5, delta}},
                           {"H", {1 - phi, 0.5 - phi, 0.5}},
                           {"H1", {phi, 0.5 + phi, 0.5}},
                           {"L", {0.5, 0.5, 0.5}},
                           {"X", {0.0, 0.5, 0.5}},
                           {"Y", {0.5, 0.0, 0.5}},
                           {"Z", {0.5, 0.5, 0.0}}},
                          "Gamma-Y-C-D-X-Gamma-Z-D1-H-C|C1-Z|X-H1|H-Y|L-Gamma");
    }
    // For 3, 4, 5 zeta is (1 + 0.5625 - 0.36) / 4 = 0.3006 and eta is (1 + 0.5625 + 0.36) / 4 =
    // 0.4806. At the ORCF3 boundary a2/b2 + a2/c2 is 1, so eta is 0.5 and X1 falls on T; that is
    // why the ORCF3 path has no T-X1 segment, which would have length zero.
    const double zeta = (1 + a2 / b2 - a2 / c2) / 4;
    const double eta = (1 + a2 / b2 + a2 / c2) / 4;
    const bool orcf1 = s < t;
    return make_table(orcf1 ? "ORCF1" : "ORCF3",
                      {{"A", {0.5, 0.5 + zeta, zeta}},
                       {"A1", {0.5, 0.5 - zeta, 1 - zeta}},
                       {"L", {0.5, 0.5, 0.5}},
                       {"T", {1.0, 0.5, 0.5}},
                       {"X", {0.0, eta, eta}},
                       {"X1", {1.0, 1 - eta, 1 - eta}},
                       {"Y", {0.5, 0.0, 0.5}},
                       {"Z", {0.5, 0.5, 0.0}}},
                      orcf1 ? "Gamma-Y-T-Z-Gamma-X-A1-Y|T-X1|X-A-Z|L-Gamma"
                            : "Gamma-Y-T-Z-Gamma-X-A1-Y|X-A-Z|L-Gamma");
}

Lattice_table K_points::Kpoint_body_orthorhombic() {
    require_lengths(*this, true);
    if (sort_lengths) order_parameters();
    const double a2 = lattice_a * lattice_a, b2 = lattice_b * lattice_b, c2 = lattice_c * lattice_c;
    // Everything is taken relative to c2. Lengths 3, 4, 5 give zeta = 0.34, eta = 0.41, delta = 7
    // / 100 = 0.07 and mu = 25 / 100 = 0.25, so L is (-0.25, 0.25, 0.43). Equal a and b make delta
    // zero.
    const double zeta = (1 + a2 / c2) / 4;
    const double eta = (1 + b2 / c2) / 4;
    const double delta = (b2 - a2) / (4 * c2);
    const double mu = (a2 + b2) / (4 * c2);
    return make_table("ORCI",
                      {{"L", {-mu, mu, 0.5 - delta}},
                       {"L1", {mu, -mu, 0.5 + delta}},
                       {"L2", {0.5 - delta, 0.5 + delta, -mu}},
                       {"R", {0.0, 0.5, 0.0}},
                       {"S", {0.5, 0.0, 0.0}},
                       {"T", {0.0, 0.0, 0.5}},
                       {"W", {0.25, 0.25, 0.25}},
                       {"X", {-zeta, zeta, zeta}},
                       {"X1", {zeta, 1 - zeta, -zeta}},
                       {"Y", {eta, -eta, eta}},
                       {"Y1", {1 - eta, eta, -eta}},
                       {"Z", {0.5, 0.5, -0.5}}},
                      "Gamma-X-L-T-W-R-X1-Z-Gamma-Y-S-W|L1-Y|Y1-Z");
}

Lattice_table K_points::Kpoint_c_orthorhombic() {
    // c does not appear in the points but is still checked, since it takes part in the sort and so
    // helps decide which two lengths become a and b.
    require_lengths(*this, true);
    if (sort_lengths) order_parameters();
    const double a = lattice_a, b = lattice_b;
    // Entered as 5, 3, 4 and sorted, a = 3 and b = 4 give zeta = (1 + 0.5625) / 4 = 0.3906. With a
    // = b zeta is 0.5, X1 falls on Y and A1 on T, and min_distance refuses the segment Y-X1.
    const double zeta = (1 + (a * a) / (b * b)) / 4;
    return make_table("ORCC",
                      {{"A", {zeta, zeta, 0.5}},
                       {"A1", {-zeta, 1 - zeta, 0.5}},
                       {"R", {0.0, 0.5, 0.5}},
                       {"S", {0.0, 0.5, 0.0}},
                       {"T", {-0.5, 0.5, 0.5}},
                       {"X", {zeta, zeta, 0.0}},
                       {"X1", {-zeta, 1 - zeta, 0.0}},
                       {"Y", {-0.5, 0.5, 0.0}},
                       {"Z", {0.0, 0.0, 0.5}}},
                      "Gamma-X-S-R-A-Z-Gamma-Y-X1-A1-T-Y|Z-T");
}

// ---- Rhombohedral: only alpha ----

Lattice_table K_points::Kpoint_rhombohedral() {
    require_angle("alpha", alpha);
    // Three equal angles of 120 degrees already lie flat in a plane, so the range left after this
    // test is above 0 and below 120.
    if (!(alpha < 120))
        throw Error("rhombohedral angle alpha = " + num(alpha) +
                    " deg: no rhombohedral cell has an angle of 120 degrees or more");
    if (alpha < 90) {
        const double ca = std::cos(rad(alpha));
        // alpha = 60 has cosine 0.5, so eta = 3 / 4 = 0.75 and nu = 0.75 - 0.375 = 0.375. The
        // cosine is positive throughout this branch, which keeps the divisor above 2.
        const double eta = (1 + 4 * ca) / (2 + 4 * ca);
        const double nu = 0.75 - eta / 2;
        return make_table("RHL1",
                          {{"B", {eta, 0.5, 1 - eta}},
                           {"B1", {0.5, 1 - eta, eta - 1}},
                           {"F", {0.5, 0.5, 0.0}},
                           {"L", {0.5, 0.0, 0.0}},
                           {"L1", {0.0, 0.0, -0.5}},
                           {"P", {eta, nu, nu}},
                           {"P1", {1 - nu, 1 - nu, 1 - eta}},
                           {"P2", {nu, nu, eta - 1}},
                           {"Q", {1 - nu, nu, 0.0}},
                           {"X", {nu, 0.0, -nu}},
                           {"Z", {0.5, 0.5, 0.5}}},
                          "Gamma-L-B1|B-Z-Gamma-X|Q-F-P1-Z|L-P");
    }
    // Takes 90 degrees itself and everything up to 120. alpha = 100 gives a tangent of 1.1918, eta
    // = 0.352 and nu = 0.574.
    const double th = std::tan(rad(alpha / 2));
    const double eta = 1 / (2 * (th * th));
    const double nu = 0.75 - eta / 2;
    return make_table("RHL2",
                      {{"F", {0.5, -0.5, 0.0}},
                       {"L", {0.5, 0.0, 0.0}},
                       {"P", {1 - nu, -nu, 1 - nu}},
                       {"P1", {nu, nu - 1, nu - 1}},
                       {"Q", {eta, eta, eta}},
                       {"Q1", {1 - eta, -eta, -eta}},
                       {"Z", {0.5, -0.5, 0.5}}},
                      "Gamma-P-Z-Q-Gamma-F-P1-Q1-L-Z");
}

// ---- Monoclinic: lengths sorted, monoclinic angle in alpha ----

Lattice_table K_points::Kpoint_monoclinic() {
    require_lengths(*this, true);
    // All three angles are checked although the formulas use one, because any of them may be the
    // one that angle_monoclinic puts into alpha. The checks come before that call so that messages
    // show the angles as entered.
    require_angle("alpha", alpha);
    require_angle("beta", beta);
    require_angle("gamma", gamma);
    if (sort_lengths) order_parameters();
    angle_monoclinic();
    const double b = lattice_b, c = lattice_c;
    const double ca = std::cos(rad(alpha)), sa = std::sin(rad(alpha));
    // Only b, c and alpha enter the points; a matters through the sort alone. b = 4, c = 5 and
    // alpha = 60 give eta = (1 - 0.4) / 1.5 = 0.4 and nu = 0.5 - 0.25 = 0.25, so H is (0, 0.4,
    // 0.75).
    const double eta = (1 - b * ca / c) / (2 * (sa * sa));
    const double nu = 0.5 - eta * c * ca / b;
    return make_table("MCL",
                      {{"A", {0.5, 0.5, 0.0}},
                       {"C", {0.0, 0.5, 0.5}},
                       {"D", {0.5, 0.0, 0.5}},
                       {"D1", {0.5, 0.0, -0.5}},
                       {"E", {0.5, 0.5, 0.5}},
                       {"H", {0.0, eta, 1 - nu}},
                       {"H1", {0.0, 1 - eta, nu}},
                       {"H2", {0.0, eta, -nu}},
                       {"M", {0.5, eta, 1 - nu}},
                       {"M1", {0.5, 1 - eta, nu}},
                       {"M2", {0.5, eta, -nu}},
                       {"X", {0.0, 0.5, 0.0}},
                       {"Y", {0.0, 0.0, 0.5}},
                       {"Y1", {0.0, 0.0, -0.5}},
                       {"Z", {0.5, 0.0, 0.0}}},
                      "Gamma-Y-H-C-E-M1-A-X-H1|M-D-Z|Y-D");
}

// Chooses among five variants in two steps: a against b sin(alpha) separates MCLC1 and MCLC2 from
// the rest, then S against 1 separates MCLC3, MCLC4 and MCLC5. MCLC2 and MCLC4 are the exact
// boundary cases, reached only when the doubles compare equal.
Lattice_table K_points::Kpoint_c_monoclinic() {
    require_lengths(*this, true);
    require_angle("alpha", alpha);
    require_angle("beta", beta);
    require_angle("gamma", gamma);
    if (sort_lengths) order_parameters();
    angle_monoclinic();
    const double a = lattice_a, b = lattice_b, c = lattice_c;
    const double ca = std::cos(rad(alpha)), sa = std::sin(rad(alpha));
    const double sa2 = sa * sa;
    const double a2 = a * a, b2 = b * b;
    const double b_sin = b * sa;

    // The sign of cos(kgamma) is that of a^2 - b^2 sin^2(alpha).
    if (a <= b_sin) {
        // Lengths 3, 4, 5 with alpha = 60 have b_sin = 3.464, so this is MCLC1 with zeta = 1.6 / 3
        // = 0.5333, eta = 1.1667, psi = 0.5625 and phi = 0.6375.
        const double zeta = (2 - b * ca / c) / (4 * sa2);
        const double eta = 0.5 + 2 * zeta * c * ca / b;
        const double psi = 0.75 - a2 / (4 * b2 * sa2);
        const double phi = psi + (0.75 - psi) * b * ca / c;
        // At equality psi comes to 0.5 and X1 falls on Y, so the MCLC2 path leaves out the segment
        // Y-X1.
        const bool mclc1 = a < b_sin;
        return make_table(mclc1 ? "MCLC1" : "MCLC2",
                          {{"N", {0.5, 0.0, 0.0}},
                           {"N1", {0.0, -0.5, 0.0}},
                           {"F", {1 - zeta, 1 - zeta, 1 - eta}},
                           {"F1", {zeta, zeta, eta}},
                           {"F2", {-zeta, -zeta, 1 - eta}},
                           {"F3", {1 - zeta, -zeta, 1 - eta}},
                           {"I", {phi, 1 - phi, 0.5}},
                           {"I1", {1 - phi, phi - 1, 0.5}},
                           {"L", {0.5, 0.5, 0.5}},
                           {"M", {0.5, 0.0, 0.5}},
                           {"X", {1 - psi, psi - 1, 0.0}},
                           {"X1", {psi, 1 - psi, 0.0}},
                           {"X2", {psi - 1, -psi, 0.0}},
                           {"Y", {0.5, 0.5, 0.0}},
                           {"Y1", {-0.5, -0.5, 0.0}},
                           {"Z", {0.0, 0.0, 0.5}}},
                          mclc1 ? "Gamma-Y-F-L-I|I1-Z-F1|Y-X1|X-Gamma-N|M-Gamma"
                                : "Gamma-Y-F-L-I|I1-Z-F1|N-Gamma-M");
    }

    // An obtuse alpha makes the first term negative. Lengths 3.9, 4, 5 give S = 0.66 at 110
    // degrees, hence MCLC3, and S = 1.19 at 60 degrees, hence MCLC5.
    const double S = b * ca / c + b2 * sa2 / a2;
    if (S <= 1) {
        const double mu = (1 + b2 / a2) / 4;
        const double delta = b * c * ca / (2 * a2);
        const double zeta = mu - 0.25 + (1 - b * ca / c) / (4 * sa2);
        const double eta = 0.5 + 2 * zeta * c * ca / b;
        const double phi = 1 + zeta - 2 * mu;
        const double psi = eta - 2 * delta;
        const bool mclc3 = S < 1;
        return make_table(mclc3 ? "MCLC3" : "MCLC4",
                          {{"F", {1 - phi, 1 - phi, 1 - psi}},
                           {"F1", {phi, phi - 1, psi}},
                           {"F2", {1 - phi, -phi, 1 - psi}},
                           {"H", {zeta, zeta, eta}},
                           {"H1", {1 - zeta, -zeta, 1 - eta}},
                           {"H2", {-zeta, -zeta, 1 - eta}},
                           {"I", {0.5, -0.5, 0.5}},
                           {"M", {0.5, 0.0, 0.5}},
                           {"N", {0.5, 0.0, 0.0}},
                           {"N1", {0.0, -0.5, 0.0}},
                           {"X", {0.5, -0.5, 0.0}},
                           {"Y", {mu, mu, delta}},
                           {"Y1", {1 - mu, -mu, -delta}},
                           {"Y2", {-mu, -mu, -delta}},
                           {"Y3", {mu, mu - 1, delta}},
                           {"Z", {0.0, 0.0, 0.5}}},
                          mclc3 ? "Gamma-Y-F-H-Z-I-F1|H1-Y1-X-Gamma-N|M-Gamma"
                                : "Gamma-Y-F-H-Z-I|H1-Y1-X-Gamma-N|M-Gamma");
    }

    // The order of these lines is fixed by what each one uses: eta needs zeta, mu needs eta, nu
    // needs mu, omega needs nu and delta needs omega. For 3.9, 4, 5 and 60 degrees zeta is 0.463,
    // nu 0.484 and omega 0.185.
    const double zeta = (b2 / a2 + (1 - b * ca / c) / sa2) / 4;
    const double eta = 0.5 + 2 * zeta * c * ca / b;
    const double mu = eta / 2 + b2 / (4 * a2) - b * c * ca / (2 * a2);
    const double nu = 2 * mu - zeta;
    const double rho = 1 - zeta * a2 / b2;
    // Divides by cos(alpha), which is above zero in this branch: a > b sin(alpha) keeps the second
    // term of S below 1, so S can exceed 1 only if b cos(alpha) / c is positive.
    const double omega = (4 * nu - 1 - b2 * sa2 / a2) * c / (2 * b * ca);
    const double delta = zeta * c * ca / b + omega / 2 - 0.25;
    return make_table("MCLC5",
                      {{"F", {nu, nu, omega}},
                       {"F1", {1 - nu, 1 - nu, 1 - omega}},
                       {"F2", {nu, nu - 1, omega}},
                       {"H", {zeta, zeta, eta}},
                       {"H1", {1 - zeta, -zeta, 1 - eta}},
                       {"H2", {-zeta, -zeta, 1 - eta}},
                       {"I", {rho, 1 - rho, 0.5}},
                       {"I1", {1 - rho, rho - 1, 0.5}},
                       {"L", {0.5, 0.5, 0.5}},
                       {"M", {0.5, 0.0, 0.5}},
                       {"N", {0.5, 0.0, 0.0}},
                       {"N1", {0.0, -0.5, 0.0}},
                       {"X", {0.5, -0.5, 0.0}},
                       {"Y", {mu, mu, delta}},
                       {"Y1", {1 - mu, -mu, -delta}},
                       {"Y2", {-mu, -mu, -delta}},
                       {"Y3", {mu, mu - 1, delta}},
                       {"Z", {0.0, 0.0, 0.5}}},
                      "Gamma-Y-F-L-I|I1-Z-H-F1|H1-Y1-X-Gamma-N|M-Gamma");
}

// ---- Triclinic: only the angles, through the reciprocal angles kalpha and kbeta ----

Lattice_table K_points::Kpoint_triclinic() {
    // The lengths are neither read nor checked, as no coordinate or choice below depends on them.
    require_angle("alpha", alpha);
    require_angle("beta", beta);
    require_angle("gamma", gamma);
    // A cell with these angles exists only when each is below the sum of the other two and
    // the three together stay below 360 degrees.
    if (!(alpha < beta + gamma && beta < alpha + gamma && gamma < alpha + beta &&
          alpha + beta + gamma < 360))
        throw Error("no triclinic cell has the angles alpha = " + num(alpha) +
                    ", beta = " + num(beta) + ", gamma = " + num(gamma) +
                    " deg (each must be below the sum of the other two, and all three below "
                    "360 in total)");
    const double ra = rad(alpha), rb = rad(beta), rg = rad(gamma);
    // The angles of the reciprocal cell follow from the spherical law of cosines. The cell test
    // above must come first: 130, 60, 60 would give a quotient of 1.19, for which acos has no
    // value. Three angles of 100 degrees give kalpha of about 78, and three of 80 give about 98.
    const double kalpha =
        std::acos((std::cos(rb) * std::cos(rg) - std::cos(ra)) / (std::sin(rb) * std::sin(rg)));
    const double kbeta =
        std::acos((std::cos(ra) * std::cos(rg) - std::cos(rb)) / (std::sin(ra) * std::sin(rg)));
    const double right = pi / 2;
    const char* path = "X-Gamma-Y|L-Gamma-Z|N-Gamma-M|R-Gamma";
    // The comparison is made in radians, like kalpha and kbeta. Three angles of 100 degrees end
    // here, with both reciprocal angles near 78.
    if (kalpha < right && kbeta < right)
        return make_table("TRI1b",
                          {{"L", {0.5, -0.5, 0.0}},
                           {"M", {0.0, 0.0, 0.5}},
                           {"N", {-0.5, -0.5, 0.5}},
                           {"R", {0.0, -0.5, 0.5}},
                           {"X", {0.0, -0.5, 0.0}},
                           {"Y", {0.5, 0.0, 0.0}},
                           {"Z", {-0.5, 0.0, 0.5}}},
                          path);
    // Here kbeta is not looked at, so any cell with kalpha at 90 or above gets this table. What
    // remains afterwards is kalpha below 90 with kbeta not below it: angles of 100, 80, 90 give
    // about 80 and 100 and are refused.
    if (!(kalpha < right))
        return make_table("TRI1a",
                          {{"L", {0.5, 0.5, 0.0}},
                           {"M", {0.0, 0.5, 0.5}},
                           {"N", {0.5, 0.0, 0.5}},
                           {"R", {0.5, 0.5, 0.5}},
                           {"X", {0.5, 0.0, 0.0}},
                           {"Y", {0.0, 0.5, 0.0}},
                           {"Z", {0.0, 0.0, 0.5}}},
                          path);
    const double to_deg = 180 / pi;
    throw Error(
        "the Setyawan-Curtarolo convention has no triclinic table for the reciprocal "
        "angles kalpha = " +
        fixed_decimals(kalpha * to_deg, 2) +
        " deg (below 90) and kbeta = " + fixed_decimals(kbeta * to_deg, 2) +
        " deg (not below 90); its tables need both below 90 or kalpha at 90 or above");
}

}  // namespace orvalis
