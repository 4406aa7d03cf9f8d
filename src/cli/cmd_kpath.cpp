#include <algorithm>
#include <iostream>
#include <string>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/structure_options.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli kpath [options]\n"
        "\n"
        "Lists the high-symmetry path of a lattice as the KPOINTS dialog does: the variant of the\n"
        "convention, the points, the path, the k-point count of every ticked segment and the\n"
        "total. With --structure the lattice is that of a structure file, whose space group\n"
        "is named.\n"
        "\n"
        "Options:\n") +
    lattice_options_help() + structure_options_help() +
    "  --json          print one JSON object\n"
    "  --help          this text\n";

// The listing as the dialog shows it; `counts` holds one count per ticked segment, or nothing
// when the counts were refused.
std::string listing_text(const LatticeListing& l, const List_data* counts) {
    const Lattice_table& t = l.table;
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
        if (l.ticked[i] && counts) {
            out += "  " + std::to_string((*counts)[c]);
            total += (*counts)[c++];
        }
        out += "\n";
    }
    if (counts) out += "total: " + std::to_string(total) + "\n";
    return out;
}

// The 1-based positions of the ticked segments that are shorter than `shortest` allows: those
// --skip has to leave out for a path whose counts were refused.
std::string positions_to_skip(const LatticeListing& l) {
    std::vector<std::size_t> positions;
    double longest = 0;
    for (std::size_t i = 0; i < l.table.path.size(); ++i)
        if (l.ticked[i])
            longest =
                std::max(longest, K_points::Length(l.table.points.at(l.table.path[i][0]).point,
                                                   l.table.points.at(l.table.path[i][1]).point));
    for (std::size_t i = 0; i < l.table.path.size(); ++i) {
        if (!l.ticked[i]) continue;
        const double d = K_points::Length(l.table.points.at(l.table.path[i][0]).point,
                                          l.table.points.at(l.table.path[i][1]).point);
        // Too short for any factor: the longest segment would get more k-points than allowed.
        if (!(d * static_cast<double>(max_kpoints_per_segment) >= 2 * longest))
            positions.push_back(i + 1);
    }
    std::string out;
    for (std::size_t p : positions) out += (out.empty() ? "" : ",") + std::to_string(p);
    return out;
}

// What the symmetry search found in the structure file, above the listing.
std::string structure_text(const StructureListing& s) {
    const StandardCell& c = s.cell;
    return "structure: " + shown_name(s.structure.file) + "\nspace group: " + c.spacegroup + " (" +
           std::to_string(c.number) + "), " + c.pearson + ", symprec " + shortest_repr(c.symprec) +
           " Ang\n" +
           (c.standard_primitive ? "standard primitive cell: yes\n"
                                 : "standard primitive cell: no (the band run must use the "
                                   "POSCAR_standard that kpoints writes)\n");
}

int run(const Argv& argv) {
    Args args = parse_args(argv, lattice_options + structure_options, {"--json"});
    if (!args.positional.empty()) throw UsageError("unexpected argument " + args.positional[0]);
    const std::optional<StructureListing> structure = structure_listing_of(args);
    const LatticeListing listing = listing_of(args, structure);
    const bool json = args.has("--json");
    if (structure && !json) std::cout << structure_text(*structure);
    List_data counts;
    try {
        counts = listing.counts();
    } catch (const Error& e) {
        // The path is still shown, so that the positions of the segments can be read off it.
        std::cout << listing_text(listing, nullptr);
        if (listing.points_per_inverse_angstrom != 0) throw;
        const std::string skip = positions_to_skip(listing);
        if (skip.empty()) throw;
        const bool several = skip.find(',') != std::string::npos;
        throw Error(e.reason() + " (--skip " + skip +
                    (several ? " leaves them out)" : " leaves it out)"));
    }
    if (json) {
        Json j = lattice_listing_json(listing);
        if (structure) j["structure"] = structure_json(*structure);
        std::cout << json_text(j) << "\n";
    } else
        std::cout << listing_text(listing, &counts);
    return 0;
}

}  // namespace

int cmd_kpath(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
