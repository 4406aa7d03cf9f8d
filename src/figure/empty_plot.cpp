#include "figure/empty_plot.hpp"

namespace orvalis {

// Placeholder until the figure engine lands: no figure yet.
std::shared_ptr<figure::Figure> create_empty_plot_figure(const PlotSettings&, double, double) {
    return nullptr;
}

}  // namespace orvalis
