#pragma once
// Reading a PROCAR file written by VASP into one Energy record per spin channel.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct Procar {
    // 1 (one spin channel, or the total block of a non-collinear run) or 2 (up, then down).
    std::vector<Energy> channels;
    bool noncollinear = false;
    // What was read, for the info output: "LORBIT = 10", "LORBIT = 11",
    // "LORBIT = 12 (phase rows skipped)" or
    // "LORBIT = 12 or 14 (phase rows and charge lines skipped)".
    std::string layout;
};

// Reads the PROCAR text held in `text` (the whole file). The counts of k-points, bands and
// ions come from the header on line 2; every further line is found by its place in the fixed
// layout (k-point line, band line, column header, one row per ion, total row, separators).
// The first band of the file sets what each band holds besides its ion rows and total row,
// and every other band must hold the same:
// - nothing (LORBIT = 10 or 11);
// - three more blocks of ion rows and total row, the magnetisation along x, y and z, after the
//   total block (non-collinear runs); the total block gives the projections, and the last
//   number of the mz total row goes to `mz_total` (empty in the records of other runs);
// - phase rows after the total row (LORBIT = 12 and 14): a header "ion" and the orbital
//   columns, then either two rows per ion (real parts, then imaginary parts, one number per
//   orbital column; VASP up to 5.4.1) or one row per ion (real and imaginary part of each
//   orbital column side by side), and after them a "charge" line or none. They are checked
//   and skipped.
// ISPIN = 2 runs repeat the header and every k-point block for spin down; both sets are read,
// and they must have the same counts, k-points and orbital columns. The layout is checked as it is
// read: a line that is not what its place requires, a missing line or a token that is not a number
// throws orvalis::Error(file, line, what was expected). `file` is used for messages and kept in
// each record.
Procar get_energies(std::string_view text, const std::string& file);

// Reads the file at `path` the same way, streaming it through a buffer of a few megabytes
// instead of holding it whole: the records keep the parsed numbers, not the file's text.
Procar read_procar_file(const std::string& path);

}  // namespace orvalis
