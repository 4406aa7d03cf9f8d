#include <iostream>
#include <string>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "common/number_format.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli kpath [options]\n"
        "\n"
        "Lists the high-symmetry path of a lattice as the KPOINTS dialog does: the variant of the\n"
        "convention, the points, the path, the k-point count of every ticked segment and the\n"
        "total.\n"
        "\n"
        "Options:\n") +
    lattice_options_help +
    "  --json          print one JSON object\n"
    "  --help          this text\n";

std::string listing_text(const LatticeListing& l) {
    const Lattice_table& t = l.table;
    const List_data counts = l.counts();
    long long total = 0;
    std::string out = "lattice: " + l.label + "\nvariant: " + t.variant + "\npoints:\n";
    for (const auto& [key, e] : t.points)
        out += "  " + key + " (" + shortest_repr(e.point[0]) + ", " + shortest_repr(e.point[1]) +
               ", " + shortest_repr(e.point[2]) + ") " + e.Sym + "\n";
    out += "path:\n";
    std::size_t c = 0;
    for (std::size_t i = 0; i < t.path.size(); ++i) {
        out += "  " + std::to_string(i + 1) + (l.ticked[i] ? " [x] " : " [ ] ") + t.path[i][0] +
               " --> " + t.path[i][1];
        if (l.ticked[i]) {
            out += "  " + std::to_string(counts[c]);
            total += counts[c++];
        }
        out += "\n";
    }
    out += "total: " + std::to_string(total) + "\n";
    return out;
}

int run(const Argv& argv) {
    Args args = parse_args(argv, lattice_options, {"--json"});
    if (!args.positional.empty()) throw UsageError("unexpected argument " + args.positional[0]);
    const LatticeListing listing = lattice_listing(args);
    if (args.has("--json"))
        std::cout << json_text(lattice_listing_json(listing)) << "\n";
    else
        std::cout << listing_text(listing);
    return 0;
}

}  // namespace

int cmd_kpath(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
