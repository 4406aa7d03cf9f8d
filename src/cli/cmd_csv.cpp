/*
 * Writes the CSV files of one or more calculation folders from the command line. cmd_csv passes
 * the help text and run to run_command; run checks the arguments and builds one plot request and
 * one set of plot settings. for_each_folder then calls the lambda with a folder and an output
 * name, and the lambda writes that folder's files and prints their names.
 */
#include <iostream>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "session/option_table.hpp"
#include "session/plot_choices.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli csv FOLDER --out NAME [options]\n"
        "       orvalis-cli csv FOLDER FOLDER... --out DIR [options]\n"
        "\n"
        "Loads a calculation folder as the Load button does and writes NAME_DOS.csv (energy "
        "grid,\n"
        "total, per projection group of --project, per-species and per-orbital DOS) and\n"
        "NAME_Band.csv (k-axis positions, tick labels, band energies relative to the valence-\n"
        "band maximum) exactly as \"Save as .csv\" does;\n"
        "for a spin-polarised run NAME_DOS_up.csv, NAME_Band_up.csv, NAME_DOS_down.csv and\n"
        "NAME_Band_down.csv. With several folders, DIR is an existing folder and each pair is\n"
        "named by its folder's path below the folders' common parent, joined with \"_\"\n"
        "(Si/band and GaAs/band give Si_band_DOS.csv and GaAs_band_DOS.csv).\n"
        "\n"
        "  --out NAME      the name the suffixes are appended to (\"result\" gives\n"
        "                  result_DOS.csv)\n") +
    options_help({"--csv-layout"}) + window_options_help() + view_options_help() +
    load_options_help();

int run(const Argv& argv) {
    Args args = parse_args(argv,
                           window_options + view_options + load_options +
                               std::set<std::string>{"--out", "--csv-layout"},
                           {});
    if (args.positional.empty()) throw UsageError("expected a calculation folder");
    auto out = args.value("--out");
    // An empty name is refused too, as "--out=" passes the parser with an empty value.
    if (!out || out->empty()) throw UsageError("--out NAME is required");
    PlotRequest request = plot_request(args);
    request.csv_layout = word_option(args, "--csv-layout");
    // Read once, ahead of the loop, so that one set of settings serves every folder of the run.
    const PlotSettings settings = working_directory_plot_settings();
    return for_each_folder(args.positional, *out,
                           [&](const std::string& folder, const std::string& name) {
                               const auto paths = csv_folder(folder, name, request, settings);
                               std::cout << "wrote";
                               // The i == 0 test has to come first: with a single path that index
                               // is also the last, and it must get a space, not "and". Four paths
                               // print as "wrote a, b, c and d".
                               for (std::size_t i = 0; i < paths.size(); ++i)
                                   std::cout << (i == 0                  ? " "
                                                 : i + 1 == paths.size() ? " and "
                                                                         : ", ")
                                             << shown_name(paths[i]);
                               std::cout << "\n";
                           });
}

}  // namespace

int cmd_csv(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
