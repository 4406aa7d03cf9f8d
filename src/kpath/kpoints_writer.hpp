#pragma once
// Writing the k-points of a band-structure run: KPOINTS (explicit list of k-points along the
// selected segments, in reciprocal coordinates, weight 1) and POINTS.json (the number of
// k-points of each segment), which the plotting side reads back for the k-axis.
#include <string>
#include <vector>

#include "common/atomic_file.hpp"
#include "kpath/k_points.hpp"
#include "kpath/lattice_listing.hpp"
#include "kpath/point_table.hpp"

namespace orvalis {

// The point lines of all blocks: for each segment P -> Q with count n, the start line of P,
// n - 2 evenly spaced intermediate lines, the end line of Q and an empty line. Each line ends
// in "\n". Throws orvalis::Error for a count below 2 or a key missing from `Points`.
std::vector<std::string> create_list_points(const Path& New_Path, const Points& Points,
                                            const List_data& data);

// POINTS.json: "[4, 3]", "[]"; no line end.
std::string points_json_text(const List_data& data);

// KPOINTS: the three header lines (lattice label, total, "Reciprocal") and the point lines.
std::string kpoints_text(const std::string& crystal_label, const List_data& data,
                         const std::vector<std::string>& point_lines);

// Counts the selected segments with `kpts.min_distance`, then writes POINTS.json and KPOINTS
// into `folder` as one group: both are replaced, or neither (AtomicFileGroup). Returns the
// counts. Throws orvalis::Error naming the folder or file when writing fails; a refusal of the
// counts writes nothing.
List_data write_kpoints_files(const std::string& folder, const std::string& crystal_label,
                              const K_points& kpts, const Points& points, const Path& selected);

// The same for a listing: its ticked segments, counted as the listing counts them (by the
// factor, or by true length when it spaces k-points per 1/Angstrom), under its label.
List_data write_kpoints_files(const std::string& folder, const LatticeListing& listing);

// The same files added to `files`, to be committed with others that belong to them (the
// POSCAR_standard of a structure). Returns the counts; a refusal of the counts adds nothing.
List_data add_kpoints_files(AtomicFileGroup& files, const std::string& folder,
                            const LatticeListing& listing);

}  // namespace orvalis
