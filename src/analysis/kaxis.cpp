#include "analysis/kaxis.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <numeric>
#include <optional>

#include "analysis/contcar.hpp"
#include "common/error.hpp"
#include "common/json_text.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace {

std::string_view last_token(std::string_view line) {
    auto t = split_tokens(line);
    return t.empty() ? std::string_view{} : t.back();
}

bool blank(std::string_view line) { return split_tokens(line).empty(); }

// Number of characters of UTF-8 text: every byte that does not continue a character.
std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const std::string mid = "$\\mid$ ";

double length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 minus(const Vec3& u, const Vec3& v) { return {u[0] - v[0], u[1] - v[1], u[2] - v[2]}; }

// The wave vector of a k-point written in fractional coordinates of b1, b2, b3 (rows of `b`) or,
// when `cartesian`, in units of `unit` = 2 pi / a.
Vec3 wave_vector(const Vec3& k, bool cartesian, const Mat3& b, double unit) {
    if (cartesian) return {k[0] * unit, k[1] * unit, k[2] * unit};
    Vec3 out{};
    for (int c = 0; c < 3; ++c) out[c] = k[0] * b[0][c] + k[1] * b[1][c] + k[2] * b[2][c];
    return out;
}

// What the wave vectors of a KPOINTS file need: the reciprocal lattice for fractional
// coordinates, the unit 2 pi / a for Cartesian ones.
struct KpointScale {
    bool cartesian = false;
    Mat3 b{};
    double unit = 1.0;

    KpointScale(bool is_cartesian, const LatticeVectors& lattice) : cartesian(is_cartesian) {
        if (cartesian)
            unit = 2.0 * std::numbers::pi / lattice.scale;
        else
            b = reciprocal_lattice(lattice.a);
    }
    Vec3 operator()(const Vec3& k) const { return wave_vector(k, cartesian, b, unit); }
};

// Positions from lengths along the path: each divided by the whole length, so that the first
// point lies at exactly 0 and the last at exactly 1.
void scale_to_unit(std::vector<double>& s, const std::string& file, long line) {
    const double total = s.empty() ? 0.0 : s.back();
    if (std::isnan(total) || std::isinf(total))
        throw Error(file, line,
                    "the length of the band path is not a finite number (coordinates too large "
                    "for the lattice of the structure file)");
    if (!(total > 0.0))
        throw Error(file, line,
                    "the band path has no length (all its k-points lie at one place, or only "
                    "jumps join them), so the k-axis cannot be spaced by distance");
    for (double& x : s) x /= total;
}

// Orvalis' own files: the segment blocks of KPOINTS checked against POINTS.json and the band
// file, with the cumulative counts.
struct Block {
    std::size_t first, last;  // line indices of its first and last point line
};

struct OwnPath {
    std::vector<Block> blocks;
    std::vector<long long> cumulative;  // 0, then the running sums of the counts
};

OwnPath check_own_files(const Energy& band, const std::vector<long long>& Kpoint_mesh,
                        const std::vector<std::string_view>& kpoints,
                        const std::string& kpoints_file, const std::string& points_file) {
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
    return {std::move(blocks), std::move(cumulative)};
}

// Ticks and breaks of Orvalis' own files: the first label, one tick per join ("A$\mid$ B" and a
// break where the labels differ), the last label.
void own_ticks(const OwnPath& own, const std::vector<std::string_view>& kpoints, KAxis& axis) {
    const auto& blocks = own.blocks;
    axis.ticks.push_back(tick_label(kpoints[3]));
    for (std::size_t b = 0; b + 1 < blocks.size(); ++b) {
        std::string_view a = kpoints[blocks[b].last];
        std::string_view next = kpoints[blocks[b + 1].first];
        if (last_token(a) == last_token(next)) {
            axis.ticks.push_back(tick_label(a));
        } else {
            axis.ticks.push_back(tick_label(a) + mid + tick_label(next));
            axis.breaks.push_back(static_cast<std::size_t>(own.cumulative[b + 1]));
        }
    }
    // The end point of the last segment: its last point line, also when the closing blank
    // line is missing.
    axis.ticks.push_back(tick_label(kpoints[blocks.back().last]));
}

// One k-point of a path read from another tool's KPOINTS, as the tick rules need it.
struct PathPoint {
    double s = 0;       // length along the path from its first point
    std::string label;  // typeset, "" when the point carries none
    Vec3 k{};           // coordinates as written
    bool join = false;  // meets the point before at a join (no length added)
};

bool same_place(const Vec3& u, const Vec3& v) {
    for (int c = 0; c < 3; ++c)
        if (!(std::abs(u[c] - v[c]) <= 1e-6)) return false;
    return true;
}

// Ticks, breaks and positions of a path of other tools' files.
void path_axis(const std::vector<PathPoint>& p, const std::string& file, KAxis& axis) {
    const std::size_t n = p.size();
    std::vector<double> tick_s;
    for (std::size_t i = 0; i < n; ++i) {
        const bool joins_next = i + 1 < n && p[i + 1].join;
        if (p[i].label.empty() && i != 0 && i + 1 != n && !p[i].join && !joins_next) continue;
        if (i > 0 && p[i].join) {
            // The point before holds the last tick: both share it.
            const bool continuous =
                (!p[i].label.empty() && p[i].label == p[i - 1].label) ||
                ((p[i].label.empty() || p[i - 1].label.empty()) && same_place(p[i].k, p[i - 1].k));
            if (continuous) {
                if (axis.ticks.back().empty()) axis.ticks.back() = p[i].label;
            } else {
                axis.ticks.back() += mid + p[i].label;
                axis.breaks.push_back(i);
            }
            continue;
        }
        axis.ticks.push_back(p[i].label);
        tick_s.push_back(p[i].s);
    }
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = p[i].s;
    const double total = s.empty() ? 0.0 : s.back();
    scale_to_unit(s, file, 0);
    axis.positions = std::move(s);
    for (double& t : tick_s) t /= total;
    axis.distance = std::move(tick_s);
}

std::string in_folder(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

std::string kpath_source_name(KpathSource source) {
    switch (source) {
        case KpathSource::points_json:
            return "POINTS.json";
        case KpathSource::line_mode:
            return "line-mode KPOINTS";
        case KpathSource::labelled:
            return "labelled KPOINTS";
        case KpathSource::vasprun:
            return "vasprun.xml";
        case KpathSource::none:
            return "none";
    }
    return "";
}

std::string tick_label(std::string_view line) {
    std::string_view tok = last_token(line);
    if (utf8_length(tok) > 1) return "$" + std::string(tok) + "$";
    return std::string(tok);
}

std::string typeset_label(std::string_view label) {
    if (label.empty()) return {};
    if (label == "G" || label == "\u0393" || label == "\\Gamma" || iequals(label, "gamma"))
        return "$\\Gamma$";
    if (label.size() >= 2 && label.front() == '$' && label.back() == '$') return std::string(label);
    if (utf8_length(label) > 1) return "$" + std::string(label) + "$";
    return std::string(label);
}

namespace {

// An entry of POINTS.json as a message quotes it: a number, word or short text as written, a
// list or object only by its kind, so that a message never walks a nested value.
std::string entry_shown(const nlohmann::json& v) {
    if (v.is_array()) return "a list";
    if (v.is_object()) return "an object";
    std::string text = v.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 36) + "...\"";
    return text;
}

}  // namespace

std::vector<long long> read_points_json(const std::string& path) {
    const std::string text = read_text_file(path);
    const char* expected =
        "expected a JSON array of whole numbers, one per segment, such as [20, 20, 20]";
    nlohmann::json j;
    check_json_nesting(text, path);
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
                        "entry " + std::to_string(i + 1) + " (" + entry_shown(v) +
                            ") is not a whole number of at least 1; " + expected);
        counts.push_back(v.get<long long>());
    }
    return counts;
}

KAxis kaxis_from_points_json(const std::vector<long long>& Kpoint_mesh,
                             const std::vector<std::string_view>& kpoints, const Energy& band,
                             const std::string& kpoints_file, const std::string& points_file) {
    const OwnPath own = check_own_files(band, Kpoint_mesh, kpoints, kpoints_file, points_file);
    KAxis axis;
    own_ticks(own, kpoints, axis);
    const double t = static_cast<double>(own.cumulative.back());
    for (long long c : own.cumulative) axis.distance.push_back(static_cast<double>(c) / t);
    axis.positions.reserve(band.kpts.size());
    for (double k : band.kpts) axis.positions.push_back(k / t);
    axis.kpoints.resize(band.kpts.size());
    std::iota(axis.kpoints.begin(), axis.kpoints.end(), std::size_t{0});
    axis.source = KpathSource::points_json;
    return axis;
}

KAxis kaxis_from_points_json(const std::vector<long long>& Kpoint_mesh,
                             const std::vector<std::string_view>& kpoints, const Energy& band,
                             const std::string& kpoints_file, const std::string& points_file,
                             const LatticeVectors& lattice) {
    const OwnPath own = check_own_files(band, Kpoint_mesh, kpoints, kpoints_file, points_file);
    KAxis axis;
    own_ticks(own, kpoints, axis);
    const KpointScale wave(cartesian_mode(kpoints[2]), lattice);
    std::vector<double> s;
    s.reserve(static_cast<std::size_t>(own.cumulative.back()));
    double run = 0.0;
    for (const Block& b : own.blocks) {
        Vec3 before{};
        for (std::size_t i = b.first; i <= b.last; ++i) {
            const auto words = split_tokens(kpoints[i]);
            Vec3 k{};
            for (int c = 0; c < 3; ++c) {
                std::optional<double> v;
                if (static_cast<std::size_t>(c) < words.size()) v = parse_real(words[c]);
                if (!v)
                    throw Error(kpoints_file, static_cast<long>(i + 1),
                                "expected three coordinates at the start of the point line, "
                                "found \"" +
                                    std::string(kpoints[i]) + "\"");
                k[c] = *v;
            }
            const Vec3 w = wave(k);
            // The first point of a segment adds no length: it repeats the end of the segment
            // before, or starts a new run after a break.
            if (i != b.first) run += length(minus(w, before));
            before = w;
            s.push_back(run);
        }
    }
    scale_to_unit(s, kpoints_file, 0);
    axis.distance.push_back(0.0);
    for (std::size_t b = 1; b < own.blocks.size(); ++b)
        axis.distance.push_back(s[static_cast<std::size_t>(own.cumulative[b])]);
    axis.distance.push_back(1.0);
    axis.positions = std::move(s);
    axis.kpoints.resize(axis.positions.size());
    std::iota(axis.kpoints.begin(), axis.kpoints.end(), std::size_t{0});
    axis.source = KpathSource::points_json;
    return axis;
}

KAxis get_distance(Energy& band, const std::vector<long long>& Kpoint_mesh,
                   const std::vector<std::string_view>& kpoints, const std::string& kpoints_file,
                   const std::string& points_file) {
    KAxis axis = kaxis_from_points_json(Kpoint_mesh, kpoints, band, kpoints_file, points_file);
    band.kpts = axis.positions;
    return axis;
}

namespace {

// Line mode: N points on each straight segment between two end points, evenly spaced along
// the true length of the segment.
std::vector<PathPoint> line_mode_path(const KpointsFile& kp, const Energy& band,
                                      const KpointScale& wave, KAxis& axis) {
    const std::size_t nk = band.nk();
    std::vector<PathPoint> path;
    const auto segments = static_cast<long long>(kp.points.size() / 2);
    const long long per = kp.count;
    const bool fits = per <= std::numeric_limits<long long>::max() / segments;
    if (!fits || per * segments != static_cast<long long>(nk))
        throw Error(kp.path, 2,
                    "gives " + std::to_string(per) + " k-points per segment for " +
                        std::to_string(segments) + " segments, " +
                        (fits ? std::to_string(per * segments) : std::string("more than 2^63")) +
                        " k-points, but " + band.file + " has " + std::to_string(nk));
    path.reserve(nk);
    const double steps = static_cast<double>(per - 1);
    double run = 0.0;
    for (std::size_t g = 0; g < kp.points.size(); g += 2) {
        const KpointLine& a = kp.points[g];
        const KpointLine& b = kp.points[g + 1];
        const double len = length(minus(wave(b.k), wave(a.k)));
        for (long long i = 0; i < per; ++i) {
            PathPoint p;
            // i / (per - 1) is exactly 1 at the end point, which then lies at run + len,
            // exactly where the next segment starts.
            p.s = run + len * (static_cast<double>(i) / steps);
            if (i == 0) {
                p.label = typeset_label(a.label);
                p.k = a.k;
                p.join = g > 0;
            } else if (i == per - 1) {
                p.label = typeset_label(b.label);
                p.k = b.k;
            }
            path.push_back(std::move(p));
        }
        run = run + len;
    }
    axis.kpoints.resize(nk);
    std::iota(axis.kpoints.begin(), axis.kpoints.end(), std::size_t{0});
    axis.source = KpathSource::line_mode;
    return path;
}

// The k-points of the band path in an explicit list: every point, or in a hybrid-functional
// run only the points of weight 0 (the others are the self-consistent mesh), which must then
// be the points of weight 0 in the band run's PROCAR too.
std::vector<std::size_t> drawn_kpoints(const KpointsFile& kp, const Energy& band) {
    const std::size_t nk = band.nk();
    std::vector<std::size_t> drawn;
    std::vector<std::size_t> zero;
    for (std::size_t i = 0; i < kp.points.size(); ++i)
        if (kp.points[i].weight == 0.0) zero.push_back(i);
    const bool hybrid = !zero.empty() && zero.size() < kp.points.size();
    if (hybrid) {
        drawn = zero;
        if (band.weight.size() == nk) {
            const auto band_zero =
                static_cast<std::size_t>(std::count(band.weight.begin(), band.weight.end(), 0.0));
            if (band_zero != zero.size())
                throw Error(kp.path, 0,
                            "lists " + std::to_string(zero.size()) +
                                " k-points of weight 0 (the band path of a hybrid-functional "
                                "run), but " +
                                band.file + " has " + std::to_string(band_zero) +
                                " k-points of weight 0");
            for (std::size_t i = 0; i < nk; ++i)
                if ((kp.points[i].weight == 0.0) != (band.weight[i] == 0.0))
                    throw Error(kp.path, kp.points[i].line,
                                "k-point " + std::to_string(i + 1) + " has weight " +
                                    (kp.points[i].weight == 0.0 ? "0" : "above 0") +
                                    " here but weight " +
                                    (band.weight[i] == 0.0 ? "0" : "above 0") + " in " + band.file);
        }
    } else {
        drawn.resize(nk);
        std::iota(drawn.begin(), drawn.end(), std::size_t{0});
    }
    return drawn;
}

// An explicit list whose high-symmetry points carry labels: the drawn points at their true
// distances along the path; a blank line, or a label repeated, joins two segments there.
std::vector<PathPoint> labelled_list_path(const KpointsFile& kp, const Energy& band,
                                          const KpointScale& wave, KAxis& axis) {
    const std::size_t nk = band.nk();
    std::vector<PathPoint> path;
    if (kp.count != static_cast<long long>(nk))
        throw Error(kp.path, 2,
                    "lists " + std::to_string(kp.count) + " k-points on line 2, but " + band.file +
                        " has " + std::to_string(nk));
    axis.kpoints = drawn_kpoints(kp, band);
    // A blank line between two path points (or anywhere among the points between them).
    std::vector<bool> gap(axis.kpoints.size(), false);
    bool blank_separated = false;
    for (std::size_t j = 1; j < axis.kpoints.size(); ++j) {
        for (std::size_t i = axis.kpoints[j - 1] + 1; i <= axis.kpoints[j]; ++i)
            if (kp.points[i].after_blank) gap[j] = true;
        blank_separated = blank_separated || gap[j];
    }
    path.reserve(axis.kpoints.size());
    double run = 0.0;
    Vec3 before{};
    for (std::size_t j = 0; j < axis.kpoints.size(); ++j) {
        const KpointLine& q = kp.points[axis.kpoints[j]];
        PathPoint p;
        p.label = typeset_label(q.label);
        p.k = q.k;
        if (j > 0) {
            const std::string& prev = path.back().label;
            p.join = gap[j] ||
                     (!p.label.empty() && !prev.empty() && (p.label == prev || !blank_separated));
        }
        const Vec3 w = wave(q.k);
        if (j > 0 && !p.join) run += length(minus(w, before));
        before = w;
        p.s = run;
        path.push_back(std::move(p));
    }
    axis.source = KpathSource::labelled;
    return path;
}

}  // namespace

KAxis kaxis_from_kpoints(const KpointsFile& kp, const Energy& band, const LatticeVectors& lattice) {
    if (kp.mode == KpointsMode::automatic_mesh)
        throw Error(kp.path, 2,
                    "is an automatic k-point mesh (0 on line 2): it gives no band path to draw");
    if (kp.mode == KpointsMode::explicit_list && !kp.labelled())
        throw Error(kp.path, 0,
                    "lists its k-points without labels, so it does not say where the "
                    "high-symmetry points lie; label them (\"0.5 0.0 0.0 0 ! M\") or add the "
                    "POINTS.json written with it");
    const KpointScale wave(kp.cartesian, lattice);
    KAxis axis;
    const std::vector<PathPoint> path = kp.mode == KpointsMode::line_mode
                                            ? line_mode_path(kp, band, wave, axis)
                                            : labelled_list_path(kp, band, wave, axis);
    path_axis(path, kp.path, axis);
    return axis;
}

KAxis read_kaxis(const std::string& folder, const Energy& band, KaxisSpacing spacing) {
    const std::string points_path = in_folder(folder, "POINTS.json");
    const std::string kpoints_path = in_folder(folder, "KPOINTS");
    const std::string contcar_path = in_folder(folder, "CONTCAR");
    // POINTS.json is absent only when nothing of that name is in the folder: a link to nowhere
    // or a loop of links is read below, and refused by name, rather than taken as absent.
    std::error_code ec;
    if (std::filesystem::symlink_status(points_path, ec).type() ==
        std::filesystem::file_type::not_found) {
        std::string text;
        try {
            text = read_text_file(kpoints_path);
        } catch (const Error&) {
            text.clear();  // reported below as before: POINTS.json cannot be read
        }
        const KpointsKind kind = classify_kpoints(text);
        if (kind == KpointsKind::line_mode || kind == KpointsKind::labelled_list)
            return kaxis_from_kpoints(parse_kpoints(text, kpoints_path), band,
                                      read_lattice_vectors(contcar_path));
    }
    const auto counts = read_points_json(points_path);
    const std::string kpoints_text = read_text_file(kpoints_path);
    const auto lines = split_lines(kpoints_text);
    if (spacing == KaxisSpacing::distance)
        return kaxis_from_points_json(counts, lines, band, kpoints_path, points_path,
                                      read_lattice_vectors(contcar_path));
    return kaxis_from_points_json(counts, lines, band, kpoints_path, points_path);
}

}  // namespace orvalis
