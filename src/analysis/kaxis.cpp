#include "analysis/kaxis.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "common/error.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace {

std::string_view last_token(std::string_view line) {
    auto t = split_tokens(line);
    return t.empty() ? std::string_view{} : t.back();
}

bool blank(std::string_view line) { return split_tokens(line).empty(); }

}  // namespace

std::string tick_label(std::string_view line) {
    std::string_view tok = last_token(line);
    if (tok.size() > 1) return "$" + std::string(tok) + "$";
    return std::string(tok);
}

std::vector<long long> read_points_json(const std::string& path) {
    const std::string text = read_text_file(path);
    const char* expected =
        "expected a JSON array of whole numbers, one per segment, such as [20, 20, 20]";
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        long line = 1;
        for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i)
            if (text[i] == '\n') ++line;
        throw Error(path, line, std::string("is not valid JSON; ") + expected);
    } catch (const nlohmann::json::exception&) {
        // A number too large for a double, such as 1e400.
        throw Error(path, 0, std::string("holds a number out of range; ") + expected);
    }
    if (!j.is_array()) throw Error(path, 0, expected);
    if (j.empty())
        throw Error(path, 0,
                    "holds an empty list; expected one k-point count per segment of the path");
    std::vector<long long> counts;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const auto& v = j[i];
        if (!v.is_number_integer() || v.get<long long>() < 1)
            throw Error(path, 0,
                        "entry " + std::to_string(i + 1) + " (" + v.dump() +
                            ") is not a whole number of at least 1; " + expected);
        counts.push_back(v.get<long long>());
    }
    return counts;
}

KAxis get_distance(Energy& band, const std::vector<long long>& Kpoint_mesh,
                   const std::vector<std::string_view>& kpoints, const std::string& kpoints_file,
                   const std::string& points_file) {
    if (Kpoint_mesh.empty())
        throw Error(points_file, 0,
                    "holds an empty list; expected one k-point count per segment of the path");
    // Cumulative counts and their total T.
    std::vector<long long> cumulative{0};
    for (long long c : Kpoint_mesh) {
        // Counts are at least 1 when read from POINTS.json; a sum past 64 bits cannot match
        // any band file.
        if (c > std::numeric_limits<long long>::max() - cumulative.back())
            throw Error(points_file, 0,
                        "the segment counts add up to more k-points than " + band.file +
                            " could hold (it has " + std::to_string(band.nk()) + ")");
        cumulative.push_back(cumulative.back() + c);
    }
    const long long total = cumulative.back();
    if (total != static_cast<long long>(band.nk()))
        throw Error(points_file, 0,
                    "the segment counts add up to " + std::to_string(total) + " k-points, but " +
                        band.file + " has " + std::to_string(band.nk()));

    // The point lines from line 4 on form one block per segment, each block followed by one
    // blank line (the last one may end the file without it).
    const std::size_t n = kpoints.size();
    if (n < 4 || blank(kpoints[3]))
        throw Error(kpoints_file, n < 4 ? 0 : 4,
                    "expected the first point line of the path on line 4 (title, count, "
                    "\"Reciprocal\", points)");
    std::size_t end = n;  // blank lines at the very end close the last segment
    while (end > 4 && blank(kpoints[end - 1])) --end;
    struct Block {
        std::size_t first, last;  // line indices of its first and last point line
    };
    std::vector<Block> blocks;
    std::size_t i = 3;
    while (i < end) {
        std::size_t s = i;
        while (i < end && !blank(kpoints[i])) ++i;
        blocks.push_back({s, i - 1});
        if (i < end) {
            ++i;  // the blank line between two segments
            if (blank(kpoints[i]))
                throw Error(kpoints_file, static_cast<long>(i + 1),
                            "expected a point line after the blank line that ends a segment, found "
                            "a second blank line");
        }
    }
    if (blocks.size() != Kpoint_mesh.size())
        throw Error(kpoints_file, 0,
                    "the number of segments (point blocks separated by blank lines) is " +
                        std::to_string(blocks.size()) + ", but " + points_file + " lists " +
                        std::to_string(Kpoint_mesh.size()) + " counts");
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto lines = static_cast<long long>(blocks[b].last - blocks[b].first + 1);
        if (lines != Kpoint_mesh[b])
            throw Error(kpoints_file, static_cast<long>(blocks[b].first + 1),
                        "segment " + std::to_string(b + 1) + " has " + std::to_string(lines) +
                            " point lines, but " + points_file + " gives " +
                            std::to_string(Kpoint_mesh[b]));
    }

    KAxis axis;
    axis.ticks.push_back(tick_label(kpoints[3]));
    for (std::size_t b = 0; b + 1 < blocks.size(); ++b) {
        std::string_view a = kpoints[blocks[b].last];
        std::string_view next = kpoints[blocks[b + 1].first];
        if (last_token(a) == last_token(next))
            axis.ticks.push_back(tick_label(a));
        else
            axis.ticks.push_back(tick_label(a) + "$\\mid$ " + tick_label(next));
    }
    // The end point of the last segment: its last point line, also when the closing blank
    // line is missing.
    axis.ticks.push_back(tick_label(kpoints[blocks.back().last]));

    const double t = static_cast<double>(total);
    for (long long c : cumulative) axis.distance.push_back(static_cast<double>(c) / t);
    for (double& k : band.kpts) k = k / t;
    return axis;
}

}  // namespace orvalis
