#pragma once
// KPOINTS, the k-point input of a VASP run, in the three forms VASP reads:
// - an explicit list: line 2 the number of k-points, line 3 the coordinate mode, then one
//   k-point per line (three coordinates and a weight). Orvalis writes its band paths this way;
//   other tools write the same with labels on the high-symmetry points, and the band run of a
//   hybrid functional lists the weighted k-points of the self-consistent mesh first and then the
//   path as k-points of weight 0;
// - line mode: line 2 the number of k-points per segment, line 3 starting with "L" or "l",
//   line 4 the coordinate mode, then the two end points of each segment, pair after pair;
// - an automatic mesh: line 2 is 0 (fully automatic "Auto", Gamma-centred or Monkhorst-Pack
//   grids, or a grid given by its generating vectors). It holds no path.
// The coordinate mode is read by its first letter: "C", "c", "K" or "k" mean Cartesian
// coordinates in units of 2 pi / a (a = the scale factor of the structure file); anything else
// ("Reciprocal") fractional coordinates of the reciprocal lattice vectors b1, b2, b3.
// A point line may carry a label: the first word after "!" or "#", or else its last word when
// that follows the numbers and is not itself a number ("0.5 0.5 0.5 ! L", "0 0 0 1 \Gamma").
// Blank lines (also ones holding spaces) may stand anywhere among the point lines; VASP skips
// them, and they only show how the file is laid out.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/lattice.hpp"

namespace orvalis {

enum class KpointsMode { explicit_list, line_mode, automatic_mesh };

// One k-point line as written.
struct KpointLine {
    Vec3 k{};                  // the three coordinates as written
    double weight = 1.0;       // explicit list: the weight on the line; line mode: 1
    std::string label;         // the label as written, "" when the line has none
    long line = 0;             // 1-based line number in the file
    bool after_blank = false;  // a blank line stands between this line and the previous point
};

struct KpointsFile {
    std::string path;  // for messages
    KpointsMode mode = KpointsMode::explicit_list;
    // Line 2: the number of k-points of an explicit list, the number of k-points per segment
    // in line mode, 0 for an automatic mesh.
    long long count = 0;
    bool cartesian = false;  // coordinates in units of 2 pi / a instead of fractions of b1, b2, b3
    // Explicit list: its `count` k-points (lines after them, such as a tetrahedron section,
    // are not read). Line mode: the end points, two per segment. Automatic mesh: none.
    std::vector<KpointLine> points;

    // Whether any point carries a label.
    bool labelled() const;
};

// Whether a coordinate-mode line means Cartesian coordinates: its first non-blank character is
// "C", "c", "K" or "k".
bool cartesian_mode(std::string_view line);

// Reads the text of a KPOINTS file. Throws orvalis::Error naming `path` and the line for a
// header that is missing or malformed, a point line without its three coordinates (and, in an
// explicit list, its weight of at least 0), an explicit list with fewer point lines than line 2
// promises, and a line-mode file whose end points do not come in pairs.
KpointsFile parse_kpoints(std::string_view text, const std::string& path);

// parse_kpoints of the file's content; throws orvalis::Error when it cannot be read.
KpointsFile read_kpoints(const std::string& path);

// What a KPOINTS text is, judged from its header and labels alone, without checking every line.
enum class KpointsKind {
    not_kpoints,     // fewer than three lines, or no whole number of at least 0 on line 2
                     // (and no line mode on line 3)
    automatic_mesh,  // line 2 is 0
    line_mode,       // line 3 starts with "L" or "l" (whatever line 2 holds, unless it is 0)
    labelled_list,   // an explicit list in which some point line carries a label
    plain_list,      // an explicit list without labels
};
// Never throws. For a text that parse_kpoints reads, the kind agrees with what it reads.
KpointsKind classify_kpoints(std::string_view text);

// Whether the KPOINTS file at `kpoints_path` gives a band path by itself (without POINTS.json):
// a line-mode file or a labelled explicit list. False for an automatic mesh, a list without
// labels and a file that cannot be read. A file whose header says line mode counts as a path
// even when a later line is malformed: the Load then names that line. Never throws.
bool kpoints_gives_path(const std::string& kpoints_path);

}  // namespace orvalis
