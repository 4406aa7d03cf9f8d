/*
 * Turns a loaded result into CSV text and writes it as a pair of files, one for the density of
 * states and one for the bands. Each table is first built whole in memory as a string;
 * add_csv_files then puts both into an AtomicFileGroup, and write_csv_files commits that group.
 * The band table comes in two layouts: a wide one with a column per band, and a tidy one with a
 * row per state, whose labels come from kpoint_labels.
 */
#include "analysis/csv_export.hpp"

#include <cmath>
#include <string_view>

#include "common/atomic_file.hpp"
#include "common/number_format.hpp"

namespace orvalis {

std::string dos_csv_text(const LoadResult& r) {
    std::string out = "Energy / eV, Total DOS";
    for (const auto& name : r.group_names) out += " , " + name + " ";
    for (const auto& name : r.species) out += " , " + name + " ";
    // A column without a name is numbered from 1, so the fourth becomes "column 4".
    for (std::size_t o = 0; o < r.orbital_DOS.size(); ++o)
        out += " , " + (o < r.DOS.orbital_names.size() ? r.DOS.orbital_names[o]
                                                       : "column " + std::to_string(o + 1));
    out += "\n";
    const auto& grid = r.DOS.energy_DOS;
    // Every series is indexed by the energy grid, so each must be at least as long as the grid.
    for (std::size_t i = 0; i < grid.size(); ++i) {
        out += shortest_repr(grid[i]);
        out += ", ";
        out += shortest_repr(r.DOS.totDOS_DOS[i]);
        for (const auto& g : r.group_DOS) {
            out += " , ";
            out += shortest_repr(g[i]);
        }
        for (const auto& p : r.partial_DOS) {
            out += " , ";
            out += shortest_repr(p[i]);
        }
        for (const auto& o : r.orbital_DOS) {
            out += " , ";
            out += shortest_repr(o[i]);
            out += " ";
        }
        out += "\n";
    }
    return out;
}

std::string band_csv_text(const LoadResult& r) {
    std::string out = "ticks, k-points, Energy / eV \n";
    const auto& kpts = r.Band.kpts;
    const std::size_t nk = kpts.size();
    const std::size_t labels = std::min(r.ticks.size(), r.distance.size());
    std::size_t c = 0;
    for (std::size_t k = 0; k < nk; ++k) {
        if (c < labels) {
            if (k + 1 < nk) {
                // A label waits until the next k-point lies beyond it. With k-points 0, 0.5, 1 and
                // labels at 0 and 1, the first goes on row 0, row 1 stays blank because 1 < 1
                // fails, and the last row takes the second. A row takes at most one label, so two
                // at the same distance fall on successive rows.
                if (r.distance[c] < kpts[k + 1]) out += r.ticks[c++];
            } else {
                out += r.ticks[c];
            }
        }
        out += " , ";
        out += shortest_repr(kpts[k]);
        for (std::size_t b = 0; b < r.Band.nb(); ++b) {
            out += " , ";
            out += shortest_repr(r.Band.energy(b, k));
            out += " ";
        }
        out += "\n";
    }
    return out;
}

namespace {

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// Quotes a field only when it holds a comma, a quote or a line feed, doubling inner quotes: a"b
// becomes "a""b".
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::vector<std::string> kpoint_labels(const LoadResult& r) {
    const bool true_axis = r.kpath_source == KpathSource::points_json && r.true_distance_axis;
    const std::vector<double>& positions =
        true_axis ? r.true_distance_axis->positions : r.Band.kpts;
    const std::vector<std::string>& ticks = true_axis ? r.true_distance_axis->ticks : r.ticks;
    const std::vector<double>& places = true_axis ? r.true_distance_axis->distance : r.distance;
    std::vector<std::string> labels(positions.size());
    if (positions.empty()) return labels;
    static constexpr std::string_view mid = "$\\mid$";
    for (std::size_t t = 0; t < std::min(ticks.size(), places.size()); ++t) {
        std::vector<std::size_t> at;
        std::size_t nearest = 0;
        for (std::size_t k = 0; k < positions.size(); ++k) {
            // A path corner can appear as two k-points at the same distance, so every match within
            // the tolerance is collected, in ascending order.
            if (std::abs(positions[k] - places[t]) <= 1e-9) at.push_back(k);
            if (std::abs(positions[k] - places[t]) < std::abs(positions[nearest] - places[t]))
                nearest = k;
        }
        // A tick that matches no k-point still gets a label, on the closest one; the strict
        // comparison above picks the first of equally close points.
        if (at.empty()) at.push_back(nearest);
        const std::string& tick = ticks[t];
        const auto split = tick.find(mid);
        // A tick joining two names at a break is shared out: the first matching row gets the part
        // before the mark, the last the part after. With a single match the whole tick stays on
        // that row.
        if (split != std::string::npos && at.size() > 1) {
            labels[at.front()] = trimmed(std::string_view(tick).substr(0, split));
            labels[at.back()] = trimmed(std::string_view(tick).substr(split + mid.size()));
        } else {
            for (std::size_t k : at) labels[k] = trimmed(tick);
        }
    }
    return labels;
}

std::string tidy_band_csv_text(const LoadResult& r, const std::string& spin) {
    std::string out = "k,label,band,spin,energy\n";
    std::vector<std::string> labels = kpoint_labels(r);
    // Escaped once here, since each label is repeated for every band.
    for (auto& l : labels) l = csv_field(l);
    const std::size_t nk = r.Band.kpts.size();
    for (std::size_t b = 0; b < r.Band.nb(); ++b)
        for (std::size_t k = 0; k < nk; ++k) {
            out += shortest_repr(r.Band.kpts[k]);
            out += ',';
            out += labels[k];
            out += ',';
            out += std::to_string(b + 1);
            out += ',';
            out += spin;
            out += ',';
            out += shortest_repr(r.Band.energy(b, k));
            out += '\n';
        }
    return out;
}

std::array<std::string, 2> add_csv_files(AtomicFileGroup& files, const LoadResult& r,
                                         const std::string& name, const std::string& suffix,
                                         BandCsvLayout layout) {
    std::array<std::string, 2> paths{name + "_DOS" + suffix + ".csv",
                                     name + "_Band" + suffix + ".csv"};
    files.write(paths[0], dos_csv_text(r));
    // Only the exact suffix "_down" gives spin "down"; any other, an empty one included, is
    // written as "up".
    files.write(paths[1], layout == BandCsvLayout::tidy
                              ? tidy_band_csv_text(r, suffix == "_down" ? "down" : "up")
                              : band_csv_text(r));
    return paths;
}

std::array<std::string, 2> write_csv_files(const LoadResult& r, const std::string& name,
                                           const std::string& suffix, BandCsvLayout layout) {
    AtomicFileGroup files;
    const auto paths = add_csv_files(files, r, name, suffix, layout);
    // Reached only when both texts were built and handed over without an exception.
    files.commit();
    return paths;
}

}  // namespace orvalis
