/*
 * Turns the k-point counts of the selected segments into the texts of KPOINTS and POINTS.json and
 * hands both to an atomic file group. The counts come from a generator's min_distance or from a
 * listing, and one vector then sets the number of lines in each block, the total in the header and
 * the contents of POINTS.json, so the three agree. Both texts are complete before the first write
 * is requested. The write_kpoints_files overloads commit a group of their own, while
 * add_kpoints_files leaves the commit to its caller.
 */
#include "kpath/kpoints_writer.hpp"

#include <numeric>

#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "common/json_text.hpp"
#include "common/number_format.hpp"
#include "common/paths.hpp"

namespace orvalis {

namespace {

std::string coordinates_text(const Coordinates& p) {
    return fixed_decimals(p[0], 4) + " " + fixed_decimals(p[1], 4) + " " + fixed_decimals(p[2], 4);
}

// Only the two ends of a segment get a label after the weight; the intermediate lines stop at the
// weight.
std::string labelled_line(const Point_entry& e) {
    return coordinates_text(e.point) + "     1   " + e.Sym + " \n";
}

// The reference points into `points`, so it holds only as long as that map does.
const Point_entry& entry(const Points& points, const std::string& key) {
    auto it = points.find(key);
    if (it == points.end()) throw Error("point " + key + " is not in the point table");
    return it->second;
}

}  // namespace

std::vector<std::string> create_list_points(const Path& New_Path, const Points& Points,
                                            const List_data& data) {
    // The loop runs over `data` and indexes New_Path with the same number, so a shorter path would
    // be read past its end.
    if (data.size() != New_Path.size())
        throw Error("KPOINTS: " + std::to_string(data.size()) + " counts for " +
                    std::to_string(New_Path.size()) + " segments");
    std::vector<std::string> lines;
    for (std::size_t s = 0; s < data.size(); ++s) {
        const Point_entry& P = entry(Points, New_Path[s][0]);
        const Point_entry& Q = entry(Points, New_Path[s][1]);
        const long long n = data[s];
        // Both end lines are written whatever the count, so a count of 1 would put two lines under
        // a total that counted one.
        if (n < 2)
            throw Error("KPOINTS: segment " + New_Path[s][0] + " --> " + New_Path[s][1] + " has " +
                        std::to_string(n) + " k-points; it needs at least its two end points");
        lines.push_back(labelled_line(P));
        const double steps = static_cast<double>(n - 1);
        // With n = 5 from 0 to 0.5 there are 4 steps, and i = 1 to 3 gives 0.125, 0.25 and 0.375.
        // With n = 2 the loop does not run.
        for (long long i = 1; i <= n - 2; ++i) {
            Coordinates c;
            for (int k = 0; k < 3; ++k)
                c[k] = P.point[k] + ((Q.point[k] - P.point[k]) / steps) * static_cast<double>(i);
            lines.push_back(coordinates_text(c) + "     1 \n");
        }
        // The end point comes straight from the table, not from the interpolation. A point shared
        // by two neighbouring segments is written twice, as the end of one and the start of the
        // next, which is how the counts include it.
        lines.push_back(labelled_line(Q));
        lines.push_back("\n");
    }
    return lines;
}

std::string points_json_text(const List_data& data) { return json_text(Json(data)); }

std::string kpoints_text(const std::string& crystal_label, const List_data& data,
                         const std::vector<std::string>& point_lines) {
    // The 0LL makes the sum run in long long; a plain 0 would make it an int. Counts of 4 and 3
    // give 7, the number of point lines without the empty separators.
    const long long total = std::accumulate(data.begin(), data.end(), 0LL);
    std::string out = "Electronic band structure of " + crystal_label + " \n";
    out += std::to_string(total) + " \n";
    out += "Reciprocal \n";
    for (const auto& line : point_lines) out += line;
    return out;
}

namespace {

// Adds the files of counts computed beforehand to `files`.
void add_counted(AtomicFileGroup& files, const std::string& folder,
                 const std::string& crystal_label, const Points& points, const Path& selected,
                 const List_data& counts) {
    // This step can throw, so it stands before both writes: refused counts add nothing to the
    // group.
    const std::vector<std::string> lines = create_list_points(selected, points, counts);
    const std::string kpoints = kpoints_text(crystal_label, counts, lines);
    files.write(join_path(folder, "POINTS.json"), points_json_text(counts));
    files.write(join_path(folder, "KPOINTS"), kpoints);
}

// Writes the files of counts computed beforehand, so that a refusal of the counts writes
// nothing.
void write_counted(const std::string& folder, const std::string& crystal_label,
                   const Points& points, const Path& selected, const List_data& counts) {
    // Both files or neither: a new POINTS.json beside an old KPOINTS would draw the old path
    // with the new counts.
    AtomicFileGroup files;
    add_counted(files, folder, crystal_label, points, selected, counts);
    files.commit();
}

}  // namespace

List_data write_kpoints_files(const std::string& folder, const std::string& crystal_label,
                              const K_points& kpts, const Points& points, const Path& selected) {
    List_data counts = kpts.min_distance(selected, points);
    write_counted(folder, crystal_label, points, selected, counts);
    return counts;
}

// The listing's counts are taken over the same ticked segments as `selected`, so entry s of one
// belongs to entry s of the other.
List_data write_kpoints_files(const std::string& folder, const LatticeListing& listing) {
    const Path selected = listing.selected();
    List_data counts = listing.counts();
    write_counted(folder, listing.label, listing.table.points, selected, counts);
    return counts;
}

List_data add_kpoints_files(AtomicFileGroup& files, const std::string& folder,
                            const LatticeListing& listing) {
    const Path selected = listing.selected();
    List_data counts = listing.counts();
    add_counted(files, folder, listing.label, listing.table.points, selected, counts);
    return counts;
}

}  // namespace orvalis
