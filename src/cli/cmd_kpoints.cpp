/*
 * Writes the k-point files for one lattice and reports what was written. The options become a
 * listing, with the lattice taken from a structure when one is given, and exactly one of three
 * writers runs on it. Each writer hands back one count per segment, and the printed summary is
 * built from these counts rather than from the listing.
 */
#include <iostream>
#include <numeric>
#include <string>
#include <utility>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/structure_options.hpp"
#include "kpath/kpoints_writer.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli kpoints --out DIR [options]\n"
        "\n"
        "Writes KPOINTS and POINTS.json into DIR as \"Create KPOINTS file\" of the KPOINTS\n"
        "dialog does for the same lattice, parameters and ticked segments. With --structure,\n"
        "also POSCAR_standard (the standard primitive cell, in which the k-points' coordinates\n"
        "hold) when the file's cell is not that cell; the files are replaced all together or\n"
        "not at all.\n"
        "\n"
        "Options:\n"
        "  --out DIR       the folder to write into (required)\n") +
    lattice_options_help() + structure_options_help() + "  --help          this text\n";

int run(const Argv& argv) {
    // The last set, for options without a value, is empty: apart from the help words that
    // run_command handles, all options here take a value.
    Args args =
        parse_args(argv, lattice_options + structure_options + std::set<std::string>{"--out"}, {});
    if (!args.positional.empty()) throw UsageError("unexpected argument " + args.positional[0]);
    auto out = args.value("--out");
    if (!out) throw UsageError("--out DIR is required");
    const std::optional<StructureListing> structure = structure_listing_of(args);
    const LatticeListing l = listing_of(args, structure);
    List_data counts;
    std::string standard_poscar;
    // The structure case is tested first, so it wins even when points_per_inverse_angstrom is
    // nonzero as well.
    if (structure) {
        StructureKpointsFiles files = write_structure_kpoints_files(*out, *structure);
        counts = std::move(files.counts);
        standard_poscar = std::move(files.standard_poscar);
    } else if (l.points_per_inverse_angstrom != 0) {
        counts = write_kpoints_files(*out, l);
    } else {
        // This writer gets only the ticked segments through selected(), while the one above takes
        // the whole listing.
        counts = write_kpoints_files(*out, l.label, l.kpts, l.table.points, l.selected());
    }
    // The 0LL makes the sum run in long long; a plain 0 would make accumulate add in int. Counts
    // of 10, 14 and 7 print as 3 segments, 31 k-points.
    const long long total = std::accumulate(counts.begin(), counts.end(), 0LL);
    std::cout << "wrote POINTS.json"
              << (standard_poscar.empty() ? " and KPOINTS" : ", KPOINTS and POSCAR_standard")
              << " into " << shown_name(*out) << ": " << l.table.variant << ", " << counts.size()
              << " segments, " << total << " k-points\n";
    if (structure)
        std::cout << "structure " << shown_name(structure->structure.file) << ": "
                  << structure->cell.spacegroup << " (" << structure->cell.number << "), "
                  << structure->cell.pearson << "\n";
    // standard_poscar is filled only in the structure branch, so structure holds a value whenever
    // this is reached.
    if (!standard_poscar.empty())
        std::cout << "the band run must use " << shown_name(standard_poscar)
                  << " as its POSCAR: the k-points' coordinates hold in the standard primitive "
                     "cell, not in the cell of "
                  << shown_name(structure->structure.file) << "\n";
    return 0;
}

}  // namespace

int cmd_kpoints(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
