#include <iostream>
#include <numeric>
#include <string>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "kpath/kpoints_writer.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli kpoints --out DIR [options]\n"
        "\n"
        "Writes KPOINTS and POINTS.json into DIR as \"Create KPOINTS file\" of the KPOINTS\n"
        "dialog does for the same lattice, parameters and ticked segments.\n"
        "\n"
        "Options:\n"
        "  --out DIR       the folder to write into (required)\n") +
    lattice_options_help() + "  --help          this text\n";

int run(const Argv& argv) {
    Args args = parse_args(argv, lattice_options + std::set<std::string>{"--out"}, {});
    if (!args.positional.empty()) throw UsageError("unexpected argument " + args.positional[0]);
    auto out = args.value("--out");
    if (!out) throw UsageError("--out DIR is required");
    const LatticeListing l = lattice_listing(args);
    const List_data counts =
        write_kpoints_files(*out, l.label, l.kpts, l.table.points, l.selected());
    const long long total = std::accumulate(counts.begin(), counts.end(), 0LL);
    std::cout << "wrote POINTS.json and KPOINTS into " << shown_name(*out) << ": "
              << l.table.variant << ", " << counts.size() << " segments, " << total
              << " k-points\n";
    return 0;
}

}  // namespace

int cmd_kpoints(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
