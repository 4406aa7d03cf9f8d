/*
 * Turns group text such as "Mo.d,S.p" into ion and column indices, then sums a record's
 * projections over those indices. parse_projection_groups splits the text at commas and hands each
 * trimmed part to one GroupReader, which resolves the part before the first dot to ions and the
 * rest to columns, throwing when either cannot be resolved. group_projections takes the finished
 * groups and works on indices alone, so it checks them again against the sizes of the record it is
 * given, which may differ from the counts used in parsing.
 */
#include "analysis/projection_groups.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "common/error.hpp"

namespace orvalis {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Empty parts are kept, so the result has at least one entry: "a,,b" gives "a", "" and "b", and
// callers can report the empty one by its place. The parts are views into the text behind `s` and
// must not outlive it.
std::vector<std::string_view> split(std::string_view s, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto p = s.find(at);
        parts.push_back(s.substr(0, p));
        if (p == std::string_view::npos) return parts;
        s.remove_prefix(p + 1);
    }
}

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// The names VASP has given the d(x2-y2) column over the years.
constexpr std::array<std::string_view, 3> x2y2_names{"x2-y2", "dx2-y2", "dx2"};

bool is_x2y2(std::string_view name) {
    return std::find(x2y2_names.begin(), x2y2_names.end(), name) != x2y2_names.end();
}

// A whole number of decimal digits only, from 1 up; nullopt otherwise (also past 9 digits).
std::optional<std::size_t> ion_number(std::string_view s) {
    // Nine digits keep `v` at 999999999 or below, so the sum below cannot overflow even a 32-bit
    // size_t. "0" passes as 0 here and is turned down by the bounds check in ion_range.
    if (s.empty() || s.size() > 9) return std::nullopt;
    std::size_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    return v;
}

// Resolves one group at a time against the species, counts and column names of a calculation. It
// holds references to the three vectors, so they must outlive it.
class GroupReader {
  public:
    GroupReader(const std::vector<std::string>& species, const std::vector<int>& counts,
                const std::vector<std::string>& columns)
        : species_(species), counts_(counts), columns_(columns) {
        // A negative count adds no ions; species_ions treats it the same way, which keeps its
        // indices below this total.
        for (int c : counts) ions_ += c > 0 ? static_cast<std::size_t>(c) : 0;
    }

    ProjectionGroup read(std::string_view written) const {
        ProjectionGroup g;
        g.name = std::string(written);
        // Only the first dot divides the group. Without one, substr(0, npos) takes the whole text
        // as the ions and every column is chosen below.
        const auto dot = written.find('.');
        const std::string_view who = trimmed(written.substr(0, dot));
        if (who.empty()) refuse(g, "names no species or ions before \".\"");
        g.ions = who.front() == '#' ? ion_range(g, who) : species_ions(g, who);
        if (dot == std::string_view::npos) {
            for (std::size_t c = 0; c < columns_.size(); ++c) g.columns.push_back(c);
        } else {
            const std::string_view what = written.substr(dot + 1);
            if (trimmed(what).empty()) refuse(g, "names no orbital columns after \".\"");
            for (std::string_view part : split(what, '+')) add_columns(g, trimmed(part));
            // Parts can overlap: "d+dz2" finds dz2 twice. Without removing the repeat,
            // group_projections would add that column twice.
            std::sort(g.columns.begin(), g.columns.end());
            g.columns.erase(std::unique(g.columns.begin(), g.columns.end()), g.columns.end());
        }
        return g;
    }

  private:
    [[noreturn]] static void refuse(const ProjectionGroup& g, const std::string& what) {
        throw Error("projection group \"" + g.name + "\" " + what);
    }

    // Walks the blocks with `first` as the index where each begins. Species Mo, S, Mo with counts
    // 2, 4, 1 give ions 0, 1 and 6 for "Mo".
    std::vector<std::size_t> species_ions(const ProjectionGroup& g, std::string_view who) const {
        std::vector<std::size_t> ions;
        bool found = false;
        std::size_t first = 0;
        for (std::size_t s = 0; s < counts_.size(); ++s) {
            const std::size_t n = counts_[s] > 0 ? static_cast<std::size_t>(counts_[s]) : 0;
            if (s < species_.size() && species_[s] == who) {
                // Kept apart from whether `ions` is empty: a species listed with a count of 0 is
                // known, and yields a group without ions instead of an error.
                found = true;
                for (std::size_t i = first; i < first + n; ++i) ions.push_back(i);
            }
            first += n;
        }
        if (!found)
            refuse(g, "names the species \"" + std::string(who) +
                          "\", which this calculation does not have (its species: " +
                          listed(species_) + "; ions are written #1, #2-4)");
        return ions;
    }

    std::vector<std::size_t> ion_range(const ProjectionGroup& g, std::string_view who) const {
        const std::string_view body = who.substr(1);
        const auto dash = body.find('-');
        const auto from = ion_number(body.substr(0, dash));
        // A lone number is a range of one ion. "#2-" leaves an empty end and "#2-4-6" leaves
        // "4-6", and ion_number accepts neither.
        const auto to = dash == std::string_view::npos ? from : ion_number(body.substr(dash + 1));
        if (!from || !to)
            refuse(g, "has \"" + std::string(who) +
                          "\", which is no ion number or range (ions are written #3 or #2-4)");
        // Both ends are checked before the loop below, where ion 0 would wrap around in n - 1 and
        // a huge end would fill memory.
        for (std::size_t n : {*from, *to})
            if (n < 1 || n > ions_)
                refuse(g, "names ion " + std::to_string(n) +
                              ", but this calculation has ions #1 to #" + std::to_string(ions_));
        if (*to < *from)
            refuse(g, "has the ion range \"" + std::string(who) + "\", which runs backwards");
        std::vector<std::size_t> ions;
        // Written numbers start at 1 and indices at 0, so "#2-4" becomes 1, 2, 3.
        for (std::size_t n = *from; n <= *to; ++n) ions.push_back(n - 1);
        return ions;
    }

    void add_columns(ProjectionGroup& g, std::string_view part) const {
        if (part.empty()) refuse(g, "has an empty orbital part (parts are joined by \"+\")");
        // Earlier parts of the same group may already have added columns, so success is judged by
        // growth of the list, not by its being non-empty.
        const std::size_t before = g.columns.size();
        // The column of that name first: "p" of a file with the columns s, p, d is one column.
        for (std::size_t c = 0; c < columns_.size(); ++c)
            if (columns_[c] == part) g.columns.push_back(c);
        if (g.columns.size() > before) return;
        const bool orbital = part == "s" || part == "p" || part == "d" || part == "f";
        // Reached only when no column has exactly that name. A single orbital letter takes every
        // column of that orbital; otherwise any spelling of the d(x2-y2) column finds another, so
        // "dx2" matches a column headed "x2-y2".
        for (std::size_t c = 0; c < columns_.size(); ++c)
            if (orbital ? orbital_of_column(columns_[c]) == part.front()
                        : is_x2y2(part) && is_x2y2(columns_[c]))
                g.columns.push_back(c);
        if (g.columns.size() > before) return;
        if (orbital)
            refuse(g, "names " + std::string(part) + ", but this calculation has no " +
                          std::string(part) + " columns (its columns: " + listed(columns_) + ")");
        refuse(g, "names the orbital column \"" + std::string(part) +
                      "\", which this calculation does not have (its columns: " + listed(columns_) +
                      "; s, p, d and f name all columns of that orbital)");
    }

    const std::vector<std::string>& species_;
    const std::vector<int>& counts_;
    const std::vector<std::string>& columns_;
    std::size_t ions_ = 0;
};

}  // namespace

// "s" must be the whole name, while p, d and f are told by the first letter. The x2-y2 names are
// tested before that, because "x2-y2" itself starts with x. The result for other names, such as
// "tot", is the null character, not the digit '0'.
char orbital_of_column(std::string_view name) {
    if (name.empty()) return 0;
    if (name == "s") return 's';
    if (is_x2y2(name)) return 'd';
    const char c = name.front();
    return c == 'p' || c == 'd' || c == 'f' ? c : 0;
}

ProjectionGroups parse_projection_groups(std::string_view text,
                                         const std::vector<std::string>& species,
                                         const std::vector<int>& counts,
                                         const std::vector<std::string>& orbital_names) {
    // split would return one empty part for blank text, which the loop would report as group 1
    // being empty; this gives the clearer message.
    if (trimmed(text).empty())
        throw Error("projection groups: none given (write them as \"Mo.d,S.p\")");
    const GroupReader reader(species, counts, orbital_names);
    ProjectionGroups groups;
    const auto written = split(text, ',');
    for (std::size_t i = 0; i < written.size(); ++i) {
        const std::string_view group = trimmed(written[i]);
        if (group.empty())
            throw Error("projection groups \"" + std::string(text) + "\": group " +
                        std::to_string(i + 1) + " is empty");
        // Groups stay in the order written, and repeated ones are kept, so the position in the
        // text is the group's index in the result of group_projections.
        groups.push_back(reader.read(group));
    }
    return groups;
}

Array3 group_projections(const Energy& e, const ProjectionGroups& groups) {
    const Projections& p = e.projections;
    if (p.empty() || p.n0 != e.nb() || p.n1 != e.nk())
        throw Error(e.file, 0,
                    "the projections on each ion and orbital column were not kept when the file "
                    "was read, so no projection groups can be formed");
    // Per ion, the groups that take it and their columns: each ion's row is read once for all
    // groups together.
    std::vector<std::vector<std::size_t>> groups_of_ion(p.n2);
    // Every index is checked here, once, because the summing loop below reads `columns[c]`
    // unchecked.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t ion : groups[g].ions) {
            if (ion >= p.n2)
                throw Error(e.file, 0,
                            "projection group \"" + groups[g].name + "\" names ion " +
                                std::to_string(ion + 1) + ", but the file has " +
                                std::to_string(p.n2) + " ions");
            groups_of_ion[ion].push_back(g);
        }
        for (std::size_t c : groups[g].columns)
            if (c >= p.n3)
                throw Error(e.file, 0,
                            "projection group \"" + groups[g].name + "\" names orbital column " +
                                std::to_string(c + 1) + ", but the file has " +
                                std::to_string(p.n3));
    }
    // A state is one band at one k-point, and its numbers are used ion by ion: with 9 columns,
    // those of the ion at index 2 start at 18.
    const std::size_t n_groups = groups.size(), states = p.n0 * p.n1, row = p.n2 * p.n3;
    Array3 out(p.n0, p.n1, n_groups);
    std::vector<double> numbers(row);
    for (std::size_t s = 0; s < states; ++s) {
        p.state(s, numbers.data());
        const double* state = numbers.data();
        double* sums = out.data.data() + s * n_groups;
        for (std::size_t ion = 0; ion < p.n2; ++ion) {
            const double* columns = state + ion * p.n3;
            for (std::size_t g : groups_of_ion[ion]) {
                double sum = 0;
                for (std::size_t c : groups[g].columns) sum += columns[c];
                // Adds onto the zeros `out` starts with, one ion at a time; a group without ions
                // therefore keeps 0.
                sums[g] += sum;
            }
        }
    }
    return out;
}

}  // namespace orvalis
