#pragma once
// The choices of one drawing by the words orvalis-cli (and scripts) use for them, and the
// figure of a Load saved as Save does.
#include <optional>
#include <string>
#include <string_view>

#include "analysis/load_pipeline.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/plot_settings.hpp"

namespace orvalis {

// "total", "elemental", "orbital": the DOS choice 1, 2, 3; nullopt for any other word.
std::optional<int> dos_choice_named(std::string_view word);

// "plain", "elemental", "orbital": which projections colour the bands; nullopt otherwise.
struct BandsChoice {
    bool elemental_on_bands = false;
    bool orbital_on_bands = false;
};
std::optional<BandsChoice> bands_choice_named(std::string_view word);

// Draws the figure of `load` anew at 12 x 8 inches and writes it to figure_file_name(chosen) at
// `dpi`; returns the name written. Throws orvalis::Error naming the file or the refused choice.
std::string save_band_figure(const LoadResult& load, const PlotSettings& settings,
                             const BandPlotOptions& options, const std::string& chosen, int dpi);

}  // namespace orvalis
