#include "cli/plot_settings_file.hpp"

namespace orvalis::cli {

PlotSettings plot_settings_of_working_directory() { return PlotSettings{}; }

}  // namespace orvalis::cli
