#include "analysis/kpoints_file.hpp"

#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace {

bool blank(std::string_view line) { return split_tokens(line).empty(); }

std::string quoted(std::string_view line) { return "\"" + std::string(line) + "\""; }

// The first non-blank character of a line, 0 for a blank line.
char first_letter(std::string_view line) {
    auto t = split_tokens(line);
    return t.empty() ? '\0' : t.front().front();
}

bool means_line_mode(std::string_view line) {
    const char c = first_letter(line);
    return c == 'L' || c == 'l';
}

// Line 2: its first word as a whole number of at least 0.
std::optional<long long> header_count(std::string_view line) {
    auto t = split_tokens(line);
    if (t.empty()) return std::nullopt;
    auto v = parse_whole(t.front());
    if (!v || *v < 0) return std::nullopt;
    return v;
}

// The part of a point line before "!" or "#", and the label: the first word after that mark,
// or else the last word when more than `numbers` words stand on the line and the last one is
// not a number.
struct SplitLine {
    std::vector<std::string_view> data;
    std::string_view label;
};

std::string_view first_token(std::string_view line) {
    const auto t = split_tokens(line);
    return t.empty() ? std::string_view{} : t.front();
}

SplitLine split_point_line(std::string_view line, std::size_t numbers) {
    SplitLine s;
    const auto mark = line.find_first_of("!#");
    if (mark != std::string_view::npos) {
        s.data = split_tokens(line.substr(0, mark));
        auto rest = split_tokens(line.substr(mark + 1));
        if (!rest.empty()) s.label = rest.front();
        return s;
    }
    s.data = split_tokens(line);
    if (s.data.size() > numbers && !parse_real(s.data.back())) s.label = s.data.back();
    return s;
}

// Reads the point line `line` (1-based number `at`) with `numbers` leading numbers: the three
// coordinates, and the weight when `numbers` is 4.
KpointLine read_point(std::string_view line, long at, std::size_t numbers, const std::string& path,
                      const char* what) {
    const SplitLine s = split_point_line(line, numbers);
    KpointLine p;
    double v[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < numbers; ++i) {
        std::optional<double> x;
        if (i < s.data.size()) x = parse_real(s.data[i]);
        if (!x) throw Error(path, at, std::string("expected ") + what + ", found " + quoted(line));
        v[i] = *x;
    }
    if (numbers == 4 && v[3] < 0)
        throw Error(path, at, "the weight of a k-point must be at least 0, found " + quoted(line));
    p.k = {v[0], v[1], v[2]};
    p.weight = v[3];
    p.label = std::string(s.label);
    p.line = at;
    return p;
}

}  // namespace

bool cartesian_mode(std::string_view line) {
    const char c = first_letter(line);
    return c == 'C' || c == 'c' || c == 'K' || c == 'k';
}

bool KpointsFile::labelled() const {
    for (const auto& p : points)
        if (!p.label.empty()) return true;
    return false;
}

KpointsFile parse_kpoints(std::string_view text, const std::string& path) {
    const auto lines = split_lines(text);
    if (lines.size() < 3)
        throw Error(path, 0,
                    "has " + std::to_string(lines.size()) +
                        " lines; a KPOINTS file starts with a title, the number of k-points and "
                        "the coordinate mode (or the kind of mesh)");
    KpointsFile f;
    f.path = path;
    const auto count = header_count(lines[1]);
    if (!count && means_line_mode(lines[2]))
        throw Error(path, 2,
                    "expected the number of k-points per segment of a line-mode path (a whole "
                    "number of at least 2), found " +
                        quoted(lines[1]));
    if (!count)
        throw Error(path, 2,
                    "expected the number of k-points (a whole number; 0 for an automatic mesh), "
                    "found " +
                        quoted(lines[1]));
    f.count = *count;
    if (f.count == 0) {
        f.mode = KpointsMode::automatic_mesh;
        return f;
    }

    if (means_line_mode(lines[2])) {
        f.mode = KpointsMode::line_mode;
        if (f.count < 2)
            throw Error(path, 2,
                        "a line-mode file needs at least 2 k-points per segment on line 2, found " +
                            quoted(lines[1]));
        if (lines.size() < 4)
            throw Error(path, 0,
                        "expected the coordinate mode (\"Reciprocal\" or \"Cartesian\") on line 4 "
                        "of a line-mode file, found the end of the file");
        f.cartesian = cartesian_mode(lines[3]);
        bool after_blank = false;
        for (std::size_t i = 4; i < lines.size(); ++i) {
            if (blank(lines[i])) {
                after_blank = true;
                continue;
            }
            // VASP reads the end points in pairs up to the first line that holds none: a
            // comment after the last complete pair ("// END ...") ends the path.
            if (!f.points.empty() && f.points.size() % 2 == 0 && !parse_real(first_token(lines[i])))
                break;
            f.points.push_back(read_point(lines[i], static_cast<long>(i + 1), 3, path,
                                          "an end point of a segment (three coordinates)"));
            f.points.back().after_blank = after_blank;
            after_blank = false;
        }
        if (f.points.empty())
            throw Error(path, 4, "a line-mode file holds no end points after its line 4");
        if (f.points.size() % 2 != 0)
            throw Error(path, f.points.back().line,
                        "the end points of a line-mode path come in pairs, start and end of each "
                        "segment; this last one has no partner");
        return f;
    }

    f.mode = KpointsMode::explicit_list;
    f.cartesian = cartesian_mode(lines[2]);
    bool after_blank = false;
    for (std::size_t i = 3; i < lines.size() && static_cast<long long>(f.points.size()) < f.count;
         ++i) {
        if (blank(lines[i])) {
            after_blank = true;
            continue;
        }
        f.points.push_back(read_point(lines[i], static_cast<long>(i + 1), 4, path,
                                      "a k-point (three coordinates and a weight)"));
        f.points.back().after_blank = after_blank;
        after_blank = false;
    }
    if (static_cast<long long>(f.points.size()) < f.count)
        throw Error(path, 2,
                    "line 2 promises " + std::to_string(f.count) + " k-points, but only " +
                        std::to_string(f.points.size()) + " point lines follow");
    return f;
}

KpointsFile read_kpoints(const std::string& path) {
    const std::string text = read_text_file(path);
    return parse_kpoints(text, path);
}

KpointsKind classify_kpoints(std::string_view text) {
    const auto lines = split_lines(text);
    if (lines.size() < 3) return KpointsKind::not_kpoints;
    const auto count = header_count(lines[1]);
    // A file whose line 3 says line mode is meant as a path even with a faulty line 2, which
    // parse_kpoints then names.
    if (!count)
        return means_line_mode(lines[2]) ? KpointsKind::line_mode : KpointsKind::not_kpoints;
    if (*count == 0) return KpointsKind::automatic_mesh;
    if (means_line_mode(lines[2])) return KpointsKind::line_mode;
    long long seen = 0;
    for (std::size_t i = 3; i < lines.size() && seen < *count; ++i) {
        if (blank(lines[i])) continue;
        ++seen;
        if (!split_point_line(lines[i], 4).label.empty()) return KpointsKind::labelled_list;
    }
    return KpointsKind::plain_list;
}

bool kpoints_gives_path(const std::string& kpoints_path) {
    std::string text;
    try {
        text = read_text_file(kpoints_path);
    } catch (const Error&) {
        return false;
    }
    const KpointsKind kind = classify_kpoints(text);
    return kind == KpointsKind::line_mode || kind == KpointsKind::labelled_list;
}

}  // namespace orvalis
