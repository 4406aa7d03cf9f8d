#include <iostream>

#include "analysis/csv_export.hpp"
#include "cli/commands.hpp"
#include "cli/options.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli csv FOLDER --out NAME [--emin E] [--emax E] [--eres E]\n"
        "\n"
        "Loads a calculation folder as the Load button does and writes NAME_DOS.csv (energy "
        "grid,\n"
        "total, per-species and per-orbital DOS) and NAME_Band.csv (k-axis positions, tick "
        "labels,\n"
        "band energies relative to the valence-band maximum) exactly as \"Save as .csv\" does.\n"
        "\n"
        "  --out NAME      the name the two suffixes are appended to (\"result\" gives\n"
        "                  result_DOS.csv)\n") +
    window_options_help;

int run(const Argv& argv) {
    Args args = parse_args(argv, window_options + std::set<std::string>{"--out"}, {});
    if (args.positional.size() != 1) throw UsageError("expected one calculation folder");
    auto out = args.value("--out");
    if (!out || out->empty()) throw UsageError("--out NAME is required");
    const LoadResult r = open_and_load(args.positional[0], energy_window(args));
    const auto paths = write_csv_files(r, *out);
    std::cout << "wrote " << paths[0] << " and " << paths[1] << "\n";
    return 0;
}

}  // namespace

int cmd_csv(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
