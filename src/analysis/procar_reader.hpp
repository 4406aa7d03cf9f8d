#pragma once
// Reading a PROCAR file written by VASP (LORBIT = 10 or 11, one set of projections per band)
// into an Energy record.
#include <string>
#include <string_view>

#include "analysis/energy.hpp"

namespace orvalis {

// Reads the PROCAR text held in `text` (the whole file). The counts of k-points, bands and
// ions come from the header on line 2; every further line is found by its place in the fixed
// layout (k-point line, band line, column header, one row per ion, total row, separators).
// The layout is checked as it is read: a line that is not what its place requires, a missing
// line or a token that is not a number throws orvalis::Error(file, line, what was expected).
// Whatever follows the last k-point block (the blocks of the second spin direction of an
// ISPIN = 2 run) is not read; `second_spin_block` tells whether such blocks were there.
// `file` is used for messages and kept in the record.
Energy get_energies(std::string_view text, const std::string& file);

// Reads the file at `path` the same way, streaming it through a buffer of a few megabytes
// instead of holding it whole: the record keeps the parsed numbers, not the file's text.
Energy read_procar_file(const std::string& path);

}  // namespace orvalis
