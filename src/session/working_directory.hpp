#pragma once
// The defaults file "~default.json" of the working directory, as the main window reads it at
// start and on File > New, and as orvalis-cli reads it for every figure.
#include "bandplot/plot_settings.hpp"

namespace orvalis {

// The settings of "~default.json" when the working directory's listing holds that name, else the
// built-in ones. Never throws; a faulty file is described in `problem`.
StoredSettings working_directory_settings();

// The settings a drawing at program start uses: a stored font or two-colour scheme that is none
// of the options leaves that setting empty, as the main window's font menu is empty then.
PlotSettings settings_at_start(const StoredSettings& stored);

}  // namespace orvalis
