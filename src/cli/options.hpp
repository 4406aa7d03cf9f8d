#pragma once
// Option groups shared by several subcommands of orvalis-cli, read into the values of the
// application layer with the defaults of the desktop program's controls.
#include <set>
#include <string>

#include "cli/args.hpp"
#include "kpath/lattice_listing.hpp"
#include "session/calculation_folder.hpp"

namespace orvalis::cli {

// --emin --emax --eres: the energy window.
extern const std::set<std::string> window_options;
extern const char* const window_options_help;
EnergyWindow energy_window(const Args& args);

// --lattice --a --b --c --alpha --beta --gamma --points --skip: the KPOINTS dialog's entries,
// menu and segment checkboxes.
extern const std::set<std::string> lattice_options;
extern const char* const lattice_options_help;
// Lists the lattice the options name (a crystal-system label or its Pearson symbol) and unticks
// the --skip positions. Throws orvalis::Error naming the option for a wrong value.
LatticeListing lattice_listing(const Args& args);

// `a` with every option of `b` added.
std::set<std::string> operator+(std::set<std::string> a, const std::set<std::string>& b);

}  // namespace orvalis::cli
