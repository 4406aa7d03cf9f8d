#pragma once
// Option groups shared by several subcommands of orvalis-cli, read into the values of the
// application layer with the defaults of the desktop program's controls.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "kpath/lattice_listing.hpp"
#include "session/calculation_folder.hpp"
#include "session/plot_choices.hpp"

namespace orvalis::cli {

// --emin --emax --eres: the energy window.
extern const std::set<std::string> window_options;
std::string window_options_help();
EnergyTexts energy_window(const Args& args);

// --dos-folder --zero: the DOS run's folder and the zero of energy.
extern const std::set<std::string> load_options;
std::string load_options_help();
LoadOptions load_options_of(const Args& args);

// --lattice --a --b --c --alpha --beta --gamma --points --skip: the KPOINTS dialog's entries,
// menu and segment checkboxes.
extern const std::set<std::string> lattice_options;
std::string lattice_options_help();
// Lists the lattice the options name (a crystal-system label or its Pearson symbol) and unticks
// the --skip positions. Throws orvalis::Error naming the option for a wrong value.
LatticeListing lattice_listing(const Args& args);
// Unticks the segments --skip names ("2,4"), if it is given.
void untick_skipped(const Args& args, LatticeListing& listing);

// --kaxis --dos-mode --sigma --spin: how the k-axis and the DOS are shown, and which spin
// channels.
extern const std::set<std::string> view_options;
std::string view_options_help();

// The request of plot and csv from the window and view options (their words checked).
PlotRequest plot_request(const Args& args);

// The word of `option`, or the default of its row when it is not given. Throws UsageError when
// the word is none of the row's words.
std::string word_option(const Args& args, const std::string& option);

// The plot settings of ~default.json in the working directory (or the built-in ones) as a
// drawing at program start takes them; a faulty file is named in a warning on stderr.
PlotSettings working_directory_plot_settings();

// Runs `each(folder, target)` for every folder. For one folder `target` is `out` itself; for
// several, `out` must be an existing folder and `target` is `out`/the folder's output_names
// name, which differs for every folder (two folders that would share one are refused before
// anything is written). Every
// folder is done even when one fails; each failure is named on stderr. Returns the exit status:
// 0, or 1 when any failed. With one folder its error goes to the caller.
int for_each_folder(const std::vector<std::string>& folders, const std::string& out,
                    const std::function<void(const std::string&, const std::string&)>& each);

// `a` with every option of `b` added.
std::set<std::string> operator+(std::set<std::string> a, const std::set<std::string>& b);

}  // namespace orvalis::cli
