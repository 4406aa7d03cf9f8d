/*
 * Saves one figure per calculation folder. The options are gathered into a single PlotRequest and
 * the plot settings are read once, both before for_each_folder starts, so all folders share the
 * same look and a wrong option word ends the command before any figure is drawn. The lambda then
 * settles the file name for each folder and passes request and settings to plot_folder.
 */
#include <iostream>

#include "bandplot/figure_export.hpp"
#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "session/option_table.hpp"
#include "session/plot_choices.hpp"

namespace orvalis::cli {

namespace {

// This string is built by function calls before main starts, so the help functions must not depend
// on anything set up in main.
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
        "  --out FILE      the figure file (required)\n") +
    options_help({"--format", "--dpi"}) + window_options_help() +
    options_help({"--ymax", "--dos", "--bands", "--size"}) + view_options_help() +
    load_options_help() + options_help({"--panels"});

int run(const Argv& argv) {
    // The fourth argument names the options that take two values; --size is the only one and ends
    // up in args.pairs.
    Args args = parse_args(argv,
                           window_options + view_options + load_options +
                               std::set<std::string>{"--out", "--dpi", "--ymax", "--dos", "--bands",
                                                     "--panels", "--format"},
                           {}, {"--size"});
    if (args.positional.empty()) throw UsageError("expected a calculation folder");
    auto out = args.value("--out");
    // An empty name is refused like a missing one.
    if (!out || out->empty()) throw UsageError("--out FILE is required");
    PlotRequest request = plot_request(args);
    // The request's own value is passed as the fallback, so an option that is not given leaves it
    // as it was.
    request.dpi = args.value_or("--dpi", request.dpi);
    request.max_dos = args.value_or("--ymax", request.max_dos);
    request.dos = word_option(args, "--dos");
    request.bands = word_option(args, "--bands");
    if (auto size = args.pairs.find("--size"); size != args.pairs.end())
        request.size = size->second;
    // Asked only when given; otherwise word_option would put the table's fallback in place of the
    // request's own default.
    if (args.has("--panels")) request.panels = word_option(args, "--panels");
    const std::string format = word_option(args, "--format");
    const PlotSettings settings = working_directory_plot_settings();
    return for_each_folder(
        args.positional, *out, [&](const std::string& folder, const std::string& target) {
            // One folder uses --out as it stands, so its extension is the user's. With several,
            // target has no extension yet: with --format pdf, a target ending in Si_band becomes
            // Si_band.pdf.
            const std::string name = args.positional.size() == 1 ? target : target + "." + format;
            // The returned name is printed because it can differ from the one passed in, as when
            // ".png" gets appended.
            const std::string written = plot_folder(folder, name, request, settings);
            std::cout << "wrote " << shown_name(written) << "\n";
        });
}

}  // namespace

int cmd_plot(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
