#pragma once
// The lattice options shared by `kpath` and `kpoints`: what the KPOINTS dialog's entries,
// menu and segment checkboxes hold, read the way the dialog reads them.
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "kpath/k_points.hpp"

namespace orvalis::cli {

// Options taking a value, for parse_args.
extern const std::set<std::string> lattice_value_options;

// Help text lines describing those options.
extern const char* const lattice_options_help;

// The listing of one lattice: the generator, its table and which segments are ticked.
struct Lattice_listing {
    std::string label;  // the full crystal-system label
    K_points kpts;
    Lattice_table table;
    std::vector<bool> ticked;  // one per segment of table.path
    Path selected() const;
};

// Builds the generator from the options and asks it for its table; throws orvalis::Error
// for a wrong lattice name, a value that is not a number, a refused table or a --skip
// position outside the path.
Lattice_listing list_lattice(const Args& args);

}  // namespace orvalis::cli
