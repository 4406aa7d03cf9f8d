/*
 * Builds a listing from typed texts or from numbers and answers questions about its ticked
 * segments. Both ways of listing end in listing_of, which runs the generator and ticks every
 * segment. Afterwards only the ticks, or the spacing field, need to change: the selected path,
 * counts, total and JSON are worked out anew from the current state at each call, and nothing is
 * cached.
 */
#include "kpath/lattice_listing.hpp"

#include <numeric>

#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "kpath/crystal_systems.hpp"

namespace orvalis {

// Ticks {true, false, true} on a three-segment path give segments 1 and 3. Segments beyond the end
// of `ticked` count as unticked.
Path LatticeListing::selected() const {
    Path out;
    for (std::size_t i = 0; i < table.path.size() && i < ticked.size(); ++i)
        if (ticked[i]) out.push_back(table.path[i]);
    return out;
}

List_data LatticeListing::counts() const {
    // A negative or NaN spacing is not equal to 0 and so reaches counts_by_length, which refuses
    // it. By the generator's rule, unticking the shortest segment changes the counts of the
    // others; by true length each segment is counted on its own.
    if (points_per_inverse_angstrom == 0) return kpts.min_distance(selected(), table.points);
    return counts_by_length(selected(), table.points, reciprocal_vectors(primitive_cell()),
                            points_per_inverse_angstrom);
}

// Reads the parameters from the generator after its table has run, because the points' coordinates
// refer to those sorted lengths and that moved angle, not to the values first typed.
Matrix3 LatticeListing::primitive_cell() const {
    return standard_primitive_cell(label, lattice_parameters(kpts));
}

long long LatticeListing::total() const {
    const List_data c = counts();
    return std::accumulate(c.begin(), c.end(), 0LL);
}

namespace {

// Kpoint_path may change the generator's lengths and angles, so it has to run before `kpts` is
// moved into the listing. The segment count and the label are likewise read before the moves.
LatticeListing listing_of(K_points kpts) {
    kpts.check_factor();
    auto table = kpts.Kpoint_path();
    if (!table) throw Error("\"" + kpts.ibrav + "\" is not one of the 14 crystal systems");
    const std::size_t segments = table->path.size();
    std::string label = kpts.ibrav;
    return LatticeListing{std::move(label), std::move(kpts), std::move(*table),
                          std::vector<bool>(segments, true)};
}

}  // namespace

LatticeListing list_lattice(const LatticeEntries& entries) {
    std::array<double, 6> v{};
    // `v` holds six values, so the loop stops before the seventh text, the factor, which must be a
    // whole number.
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = require_real(entries.texts[i], entries.names[i]);
    const long long factor = require_whole(entries.texts[6], entries.names[6]);
    return listing_of(K_points(entries.label, v[0], v[1], v[2], v[3], v[4], v[5], factor));
}

LatticeListing list_lattice_in_standard_setting(const std::string& label,
                                                const LatticeParameters& p, long long factor) {
    K_points kpts(label, p.a, p.b, p.c, p.alpha, p.beta, p.gamma, factor);
    // Must be set before listing_of, which builds the table at once.
    kpts.sort_lengths = false;
    return listing_of(std::move(kpts));
}

std::string crystal_label_named(const std::string& text, const std::string& what) {
    if (auto label = crystal_label_for(text)) return *label;
    throw Error(what + ": \"" + text +
                "\" is neither one of the 14 crystal-system labels nor a Pearson symbol (cP, cF, "
                "cI, hP, hR, tP, tI, oP, oS, oF, oI, mP, mS, aP)");
}

void untick_segments(LatticeListing& listing, const std::vector<long long>& positions,
                     const std::string& what) {
    const std::size_t segments = listing.table.path.size();
    for (long long pos : positions) {
        // Checked while still signed, since a negative position cast to size_t would become a huge
        // index. Position 1 is index 0, and a repeated position has no further effect.
        if (pos < 1 || pos > static_cast<long long>(segments))
            throw Error(what + ": " + std::to_string(pos) + " is not a segment of the " +
                        listing.table.variant + " path (1 to " + std::to_string(segments) + ")");
        listing.ticked[static_cast<std::size_t>(pos - 1)] = false;
    }
}

Json lattice_listing_json(const LatticeListing& l) {
    Json points = Json::object();
    for (const auto& [key, e] : l.table.points)
        points[key] =
            Json{{"point", Json::array({e.point[0], e.point[1], e.point[2]})}, {"Sym", e.Sym}};
    Json path = Json::array();
    for (const auto& s : l.table.path) path.push_back(Json::array({s[0], s[1]}));
    // Counts cover the ticked segments only, while `path` and `ticked` cover them all: with ticks
    // [true, false, true] the second count belongs to the third segment. Refused counts throw
    // here, so no JSON is returned.
    const List_data counts = l.counts();
    return Json{{"lattice", l.label},
                {"variant", l.table.variant},
                {"points", std::move(points)},
                {"path", std::move(path)},
                {"ticked", l.ticked},
                {"counts", counts},
                {"total", std::accumulate(counts.begin(), counts.end(), 0LL)}};
}

}  // namespace orvalis
