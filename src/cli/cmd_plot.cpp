#include <iostream>

#include "bandplot/figure_export.hpp"
#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "session/plot_choices.hpp"
#include "session/working_directory.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli plot FOLDER --out FILE [options]\n"
        "\n"
        "Loads a calculation folder (CONTCAR, KPOINTS, POINTS.json, PROCAR_band, PROCAR_DOS) as "
        "the\n"
        "Load button does and saves the band-structure and DOS figure as the Save button does:\n"
        "12 by 8 inches, the format from the extension of FILE (.png, .pdf, .eps, .svg); a name\n"
        "with none of these gets \".png\" appended. The look comes from ~default.json in the\n"
        "working directory, or the built-in settings when there is none.\n"
        "\n"
        "  --out FILE      the figure file (required)\n"
        "  --dpi N         dots per inch, a whole number from 10 to 2400 (default ") +
    defaults::dpi + ")\n" + window_options_help + "  --ymax D        maximum DOS (default " +
    defaults::max_dos +
    ")\n"
    "  --dos total|elemental|orbital\n"
    "                  the DOS curves: total only, per species, per orbital column (default\n"
    "                  total)\n"
    "  --bands plain|elemental|orbital\n"
    "                  plain bands, or coloured by their projections on 2 or 3 species or\n"
    "                  2 or 3 orbital columns (default plain)\n";

int run(const Argv& argv) {
    Args args = parse_args(
        argv,
        window_options + std::set<std::string>{"--out", "--dpi", "--ymax", "--dos", "--bands"}, {});
    if (args.positional.size() != 1) throw UsageError("expected one calculation folder");
    auto out = args.value("--out");
    if (!out || out->empty()) throw UsageError("--out FILE is required");
    const std::string dos = args.value_or("--dos", "total");
    const auto dos_choice = dos_choice_named(dos);
    if (!dos_choice) throw UsageError("--dos takes total, elemental or orbital, not '" + dos + "'");
    const std::string bands_word = args.value_or("--bands", "plain");
    const auto bands = bands_choice_named(bands_word);
    if (!bands)
        throw UsageError("--bands takes plain, elemental or orbital, not '" + bands_word + "'");

    // Every typed value is checked before the folder is read.
    const EnergyWindow window = energy_window(args);
    const int dpi = dpi_from_entry(args.value_or("--dpi", defaults::dpi));
    const BandPlotOptions options = band_plot_options_from_entries(
        window.min_energy, window.max_energy, args.value_or("--ymax", defaults::max_dos),
        *dos_choice, bands->elemental_on_bands, bands->orbital_on_bands);
    const StoredSettings stored = working_directory_settings();
    if (!stored.problem.empty()) std::cerr << "warning: " << stored.problem << "\n";

    const LoadResult load = open_and_load(args.positional[0], window);
    std::cout << "wrote " << save_band_figure(load, settings_at_start(stored), options, *out, dpi)
              << "\n";
    return 0;
}

}  // namespace

int cmd_plot(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
