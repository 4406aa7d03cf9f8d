#include <iostream>

#include "analysis/contcar.hpp"
#include "analysis/load_pipeline.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/figure_export.hpp"
#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "cli/plot_settings_file.hpp"
#include "figure/figure.hpp"

namespace orvalis::cli {

namespace {

const char* kPlotUsage =
    "usage: orvalis-cli plot FOLDER --out FILE [options]\n"
    "\n"
    "Loads a calculation folder (CONTCAR, KPOINTS, POINTS.json, PROCAR_band, PROCAR_DOS) as the\n"
    "Load button does and saves the band-structure and DOS figure as the Save button does:\n"
    "12 by 8 inches, the format from the extension of FILE (.png, .pdf, .eps, .svg); a name\n"
    "with none of these gets \".png\" appended. The look comes from ~default.json in the\n"
    "working directory, or the built-in settings when there is none.\n"
    "\n"
    "  --out FILE   the figure file (required)\n"
    "  --dpi N      dots per inch, a whole number from 10 to 2400 (default 100)\n"
    "  --emin E     min. Energy / eV (default -5)\n"
    "  --emax E     max. Energy / eV (default 5)\n"
    "  --eres E     Energy resolution / eV (default 0.05)\n"
    "  --ymax D     maximum DOS (default 2)\n"
    "  --dos total|elemental|orbital\n"
    "               the DOS curves: total only, per species, per orbital column (default total)\n"
    "  --bands plain|elemental|orbital\n"
    "               plain bands, or coloured by their projections on 2 or 3 species or\n"
    "               2 or 3 orbital columns (default plain)\n";

std::string folder_path(const std::string& folder, const char* name) {
    return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

int plot_body(const Argv& argv) {
    Args args = parse_args(
        argv, {"--out", "--dpi", "--emin", "--emax", "--eres", "--ymax", "--dos", "--bands"}, {});
    if (args.positional.size() != 1) throw UsageError("expected one calculation folder");
    auto out = args.value("--out");
    if (!out || out->empty()) throw UsageError("--out FILE is required");

    const std::string dos = args.value_or("--dos", "total");
    int dos_choice = dos == "total" ? 1 : dos == "elemental" ? 2 : dos == "orbital" ? 3 : 0;
    if (!dos_choice) throw UsageError("--dos takes total, elemental or orbital, not '" + dos + "'");
    const std::string bands = args.value_or("--bands", "plain");
    if (bands != "plain" && bands != "elemental" && bands != "orbital")
        throw UsageError("--bands takes plain, elemental or orbital, not '" + bands + "'");

    // Every typed value is checked before the folder is read.
    const std::string emin = args.value_or("--emin", "-5"), emax = args.value_or("--emax", "5");
    const int dpi = dpi_from_entry(args.value_or("--dpi", "100"));
    const BandPlotOptions options =
        band_plot_options_from_entries(emin, emax, args.value_or("--ymax", "2"), dos_choice,
                                       bands == "elemental", bands == "orbital");
    const PlotSettings settings = plot_settings_of_working_directory();

    const std::string folder = args.positional[0];
    const auto species = read_species_names(folder_path(folder, "CONTCAR"));
    const LoadResult load =
        load_electronic_properties(folder, species, emin, emax, args.value_or("--eres", "0.05"));
    BandPlot plot = build_band_plot(load, settings, options);
    std::cout << "wrote " << save_figure_file(*plot.fig, *out, dpi) << "\n";
    return 0;
}

}  // namespace

int cmd_plot(const Argv& args) { return run_command(kPlotUsage, args, plot_body); }

}  // namespace orvalis::cli
