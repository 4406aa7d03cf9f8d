#include <iostream>

#include "analysis/contcar.hpp"
#include "analysis/csv_export.hpp"
#include "analysis/load_pipeline.hpp"
#include "cli/args.hpp"
#include "cli/commands.hpp"

namespace orvalis::cli {

namespace {

const char* kCsvUsage =
    "usage: orvalis-cli csv FOLDER --out NAME [--emin E] [--emax E] [--eres E]\n"
    "\n"
    "Loads a calculation folder as the Load button does and writes NAME_DOS.csv (energy grid,\n"
    "total, per-species and per-orbital DOS) and NAME_Band.csv (k-axis positions, tick labels,\n"
    "band energies relative to the valence-band maximum) exactly as \"Save as .csv\" does.\n"
    "\n"
    "  --out NAME  the name the two suffixes are appended to (\"result\" gives result_DOS.csv)\n"
    "  --emin E    min. Energy / eV (default -5)\n"
    "  --emax E    max. Energy / eV (default 5)\n"
    "  --eres E    Energy resolution / eV (default 0.05)\n";

int csv_body(const Argv& argv) {
    Args args = parse_args(argv, {"--out", "--emin", "--emax", "--eres"}, {});
    if (args.positional.size() != 1) throw UsageError("expected one calculation folder");
    auto out = args.value("--out");
    if (!out || out->empty()) throw UsageError("--out NAME is required");
    const std::string folder = args.positional[0];
    const auto species = read_species_names(
        folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + "CONTCAR");
    const LoadResult r =
        load_electronic_properties(folder, species, args.value_or("--emin", "-5"),
                                   args.value_or("--emax", "5"), args.value_or("--eres", "0.05"));
    const auto paths = write_csv_files(r, *out);
    std::cout << "wrote " << paths[0] << " and " << paths[1] << "\n";
    return 0;
}

}  // namespace

int cmd_csv(const Argv& args) { return run_command(kCsvUsage, args, csv_body); }

}  // namespace orvalis::cli
