#include "session/plot_choices.hpp"

#include "bandplot/figure_export.hpp"
#include "figure/figure.hpp"

namespace orvalis {

std::optional<int> dos_choice_named(std::string_view word) {
    if (word == "total") return 1;
    if (word == "elemental") return 2;
    if (word == "orbital") return 3;
    return std::nullopt;
}

std::optional<BandsChoice> bands_choice_named(std::string_view word) {
    if (word == "plain") return BandsChoice{};
    if (word == "elemental") return BandsChoice{true, false};
    if (word == "orbital") return BandsChoice{false, true};
    return std::nullopt;
}

std::string save_band_figure(const LoadResult& load, const PlotSettings& settings,
                             const BandPlotOptions& options, const std::string& chosen, int dpi) {
    BandPlot plot = build_band_plot(load, settings, options);
    return save_figure_file(*plot.fig, chosen, dpi);
}

}  // namespace orvalis
