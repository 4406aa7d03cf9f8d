#pragma once
// The plot settings the headless commands draw with: those of "~default.json" in the working
// directory, as the desktop program reads them at start, or the built-in ones.
#include "bandplot/plot_settings.hpp"

namespace orvalis::cli {

PlotSettings plot_settings_of_working_directory();

}  // namespace orvalis::cli
