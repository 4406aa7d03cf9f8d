#include <iostream>

#include "bandplot/figure_export.hpp"
#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "session/plot_choices.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli plot FOLDER --out FILE [options]\n"
        "       orvalis-cli plot FOLDER FOLDER... --out DIR [--format png|pdf|eps|svg] "
        "[options]\n"
        "\n"
        "Loads a calculation folder (CONTCAR, KPOINTS, POINTS.json, PROCAR_band, PROCAR_DOS) as "
        "the\n"
        "Load button does and saves the band-structure and DOS figure as the Save button does:\n"
        "12 by 8 inches (or --size), the format from the extension of FILE (.png, .pdf, .eps,\n"
        ".svg); a name with none of these gets \".png\" appended. The look comes from\n"
        "~default.json in the working directory, or the built-in settings when there is none.\n"
        "With several folders, DIR is an existing folder and each figure is named by its\n"
        "folder's path below the folders' common parent, joined with \"_\" (Si/band and\n"
        "GaAs/band give Si_band.png and GaAs_band.png).\n"
        "\n"
        "  --out FILE      the figure file (required)\n"
        "  --format F      with several folders: png, pdf, eps or svg (default png)\n"
        "  --dpi N         dots per inch, a whole number from 10 to 2400 (default ") +
    defaults::dpi + ")\n" + window_options_help + "  --ymax D|auto   maximum DOS (default " +
    defaults::max_dos +
    "); auto: 1.1 x the largest DOS in the window\n"
    "  --dos total|elemental|orbital\n"
    "                  the DOS curves: total only, per species, per orbital column (default\n"
    "                  total)\n"
    "  --bands plain|elemental|orbital|project|fat\n"
    "                  plain bands, or coloured by their projections on 2 or 3 species or\n"
    "                  2 or 3 orbital columns, or on the 2 or 3 groups of --project; fat:\n"
    "                  each group of --project as a translucent band around the lines, as\n"
    "                  wide as its projection (default plain)\n"
    "  --size W H      the figure's width and height in inches (default 12 8)\n" +
    view_options_help +
    "  --panels both|bands|dos\n"
    "                  both panels, the bands only or the DOS only (default from the\n"
    "                  settings: both)\n";

int run(const Argv& argv) {
    Args args = parse_args(argv,
                           window_options + view_options +
                               std::set<std::string>{"--out", "--dpi", "--ymax", "--dos", "--bands",
                                                     "--panels", "--format"},
                           {}, {"--size"});
    if (args.positional.empty()) throw UsageError("expected a calculation folder");
    auto out = args.value("--out");
    if (!out || out->empty()) throw UsageError("--out FILE is required");
    PlotRequest request = plot_request(args);
    request.dpi = args.value_or("--dpi", request.dpi);
    request.max_dos = args.value_or("--ymax", request.max_dos);
    request.dos = word_option(args, "--dos", "total", {"total", "elemental", "orbital"});
    request.bands =
        word_option(args, "--bands", "plain", {"plain", "elemental", "orbital", "project", "fat"});
    if (auto size = args.pairs.find("--size"); size != args.pairs.end())
        request.size = size->second;
    if (args.has("--panels"))
        request.panels = word_option(args, "--panels", "both", {"both", "bands", "dos"});
    const std::string format = word_option(args, "--format", "png", {"png", "pdf", "eps", "svg"});
    const PlotSettings settings = working_directory_plot_settings();
    return for_each_folder(
        args.positional, *out, [&](const std::string& folder, const std::string& target) {
            const std::string name = args.positional.size() == 1 ? target : target + "." + format;
            const std::string written = plot_folder(folder, name, request, settings);
            std::cout << "wrote " << shown_name(written) << "\n";
        });
}

}  // namespace

int cmd_plot(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
