#pragma once
// The choices of one figure or CSV pair by the words orvalis-cli and scripts use for them, and
// the figure and numbers of a calculation folder written with them, as Save and Save as .csv
// write them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/csv_export.hpp"
#include "analysis/load_pipeline.hpp"
#include "analysis/load_view.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/figure_export.hpp"
#include "bandplot/plot_settings.hpp"
#include "session/calculation_folder.hpp"

namespace orvalis {

namespace figure {
struct FigureFormat;
}

// "total", "elemental", "orbital": the DOS choice 1, 2, 3; nullopt for any other word.
std::optional<DosChoice> dos_choice_named(std::string_view word);
// The word of a DOS choice, as dos_choice_named takes it.
std::string_view word_of(DosChoice choice);

// "plain", "elemental", "orbital": which projections colour the bands; "project": the
// projection groups colour them, "fat": the groups are drawn as translucent bands around them;
// nullopt otherwise.
struct BandsChoice {
    bool elemental_on_bands = false;
    bool orbital_on_bands = false;
    bool groups_on_bands = false;
    bool fat_bands = false;
};
std::optional<BandsChoice> bands_choice_named(std::string_view word);

// "both", "up", "down"; nullopt otherwise.
std::optional<SpinChoice> spin_choice_named(std::string_view word);
// The word of a spin choice, as spin_choice_named takes it.
std::string_view word_of(SpinChoice choice);

// Everything one figure or CSV pair of a folder is drawn with, as words and texts. An option
// left empty takes what the plot settings (the defaults file) say.
struct PlotRequest {
    EnergyTexts window;  // as typed
    std::string dpi = defaults::dpi;
    std::string max_dos = defaults::max_dos;  // a number, or "auto"
    std::string dos = "total";                // total, elemental, orbital
    std::string bands = "plain";              // plain, elemental, orbital, project, fat
    std::string spin = "both";                // both, up, down
    std::optional<std::string> kaxis;         // counts, distance
    std::optional<std::string> dos_mode;      // histogram, smeared
    std::optional<std::string> sigma;         // eV
    std::optional<std::string> panels;        // both, bands, dos
    LoadOptions load;                         // the DOS run's folder, the zero of energy
    // Projection groups ("Mo.d,S.p"); nullopt: those of the settings (PlotSettings::project).
    std::optional<std::string> project;
    // The saved figure's width and height in inches; nullopt: 12 x 8.
    std::optional<std::array<std::string, 2>> size;
    std::string csv_layout = "columns";  // columns, tidy: the layout of NAME_Band.csv
};

// The settings with the request's options in place. Throws orvalis::Error naming the option
// ("kaxis: \"far\" is none of counts or distance") when a word or number is not one it takes.
PlotSettings settings_for(const PlotSettings& base, const PlotRequest& request);

// The choices of the drawing itself, as every front end reads them: the words, the lower and
// upper end of the energy window (energy_limits_of; the resolution is not read) and the
// maximum DOS ("auto": from the data), every text read before the window's order is checked. Throws
// orvalis::Error naming the value that is wrong: "maximum DOS: \"2,5\" is not a number", "maximum
// DOS (0) must be above 0".
BandPlotOptions plot_options_for(const PlotRequest& request);

// The projection groups `text` names (parse_projection_groups) on the species, ion counts and
// orbital columns of `load`; none for an empty text. Throws orvalis::Error naming the group.
ProjectionGroups projection_groups_of(const LoadResult& load, const std::string& text);

// Draws the figure of `load` anew at `size` (12 x 8 inches unless chosen) and writes it to
// figure_file_name(chosen) at `dpi`; returns the name written. Throws orvalis::Error naming the
// file or the refused choice.
std::string save_band_figure(const LoadResult& load, const PlotSettings& settings,
                             const BandPlotOptions& options, const std::string& chosen, int dpi,
                             const figure::FigureFormat* picked = nullptr, FigureSize size = {});

// The CSV files of `load` as Save as .csv writes them, for the spin channels `spin` chooses:
// NAME_DOS.csv and NAME_Band.csv for a run with one channel; NAME_DOS_up.csv, NAME_Band_up.csv,
// NAME_DOS_down.csv and NAME_Band_down.csv (each in the one-channel layout) for a spin-polarised
// run, or the pair of the one channel chosen. Returns the paths written.
std::vector<std::string> save_csv_files(const std::shared_ptr<const LoadResult>& load,
                                        const ViewOptions& view, SpinChoice spin,
                                        const std::string& name,
                                        BandCsvLayout layout = BandCsvLayout::columns);

// The whole road of orvalis-cli and scripts for one folder: the request checked, the folder
// loaded, and its figure written to `out`; returns the name written.
std::string plot_folder(const std::string& folder, const std::string& out,
                        const PlotRequest& request, const PlotSettings& settings);

// The same for the CSV files named after `name`; returns the paths written.
std::vector<std::string> csv_folder(const std::string& folder, const std::string& name,
                                    const PlotRequest& request, const PlotSettings& settings);

}  // namespace orvalis
