#pragma once
// The empty plot that stands in the plot area whenever no loaded data are drawn:
// band axes on the left, DOS axes on the right, from the plot settings and energy window.
#include <memory>

#include "bandplot/plot_settings.hpp"

namespace orvalis::figure {
class Figure;
}

namespace orvalis {

// Builds the figure at figure_size_x x figure_size_y inches (100 dpi on screen), its default
// font the settings' font at the base size (size_band_energy).
std::shared_ptr<figure::Figure> create_empty_plot_figure(const PlotSettings& settings,
                                                         double min_energy, double max_energy);

}  // namespace orvalis
