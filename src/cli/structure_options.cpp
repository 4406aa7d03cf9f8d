#include "cli/structure_options.hpp"

#include <vector>

#include "cli/options.hpp"
#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"

namespace orvalis::cli {

const std::set<std::string> structure_options = {"--structure", "--symprec", "--density"};

const char* const structure_options_help =
    "  --structure FILE\n"
    "                  take the lattice and its parameters from the symmetry of a structure\n"
    "                  file (POSCAR or CONTCAR, VASP 4 or 5, or vasprun.xml) instead of\n"
    "                  --lattice and the six parameters\n"
    "  --symprec S     tolerance of the symmetry search in Angstrom (default 0.01)\n"
    "  --density N     space the k-points of each segment by its true length, N k-points per\n"
    "                  1/Angstrom, instead of by --points\n";

namespace {

void apply_skip(const Args& args, LatticeListing& listing) {
    auto skip = args.value("--skip");
    if (!skip) return;
    std::string text = *skip;
    for (char& ch : text)
        if (ch == ',') ch = ' ';
    std::vector<long long> positions;
    for (auto token : split_tokens(text)) positions.push_back(require_whole(token, "--skip"));
    untick_segments(listing, positions, "--skip");
}

}  // namespace

double points_per_inverse_angstrom(const Args& args) {
    auto text = args.value("--density");
    if (!text) return 0;
    const double density = require_real(*text, "--density");
    if (!(density > 0))
        throw Error("--density: " + *text +
                    " is not above 0; it is the number of k-points per 1/Angstrom");
    return density;
}

std::optional<StructureListing> structure_listing_of(const Args& args) {
    auto file = args.value("--structure");
    if (!file) {
        if (args.has("--symprec")) throw UsageError("--symprec needs --structure FILE");
        return std::nullopt;
    }
    std::string clash;
    for (const char* option : {"--lattice", "--a", "--b", "--c", "--alpha", "--beta", "--gamma"})
        if (args.has(option)) clash += (clash.empty() ? "" : ", ") + std::string(option);
    if (!clash.empty())
        throw UsageError(
            "--structure takes the lattice and its parameters from the file; it "
            "cannot be given with " +
            clash);
    double symprec = default_symprec;
    if (auto text = args.value("--symprec")) {
        symprec = require_real(*text, "--symprec");
        if (!(symprec > 0))
            throw Error("--symprec: " + *text +
                        " is not above 0; it is the tolerance of the symmetry search in "
                        "Angstrom");
    }
    const long long points = require_whole(args.value_or("--points", "10"), "--points");
    const double density = points_per_inverse_angstrom(args);
    // Counted by length only after --skip, so that a segment left out cannot refuse the path.
    StructureListing l = structure_listing(*file, symprec, points, 0);
    l.listing.points_per_inverse_angstrom = density;
    apply_skip(args, l.listing);
    return l;
}

LatticeListing listing_of(const Args& args, const std::optional<StructureListing>& structure) {
    if (structure) return structure->listing;
    LatticeListing listing = lattice_listing(args);  // --skip applied
    listing.points_per_inverse_angstrom = points_per_inverse_angstrom(args);
    return listing;
}

}  // namespace orvalis::cli
