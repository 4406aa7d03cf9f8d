/*
 * Turns the parsed arguments into one k-point listing. structure_listing_of comes first and yields
 * nothing without --structure; its result goes to listing_of, which passes that listing on or
 * builds one from the typed lattice. Both routes take their density from
 * points_per_inverse_angstrom, where 0 means that the option was absent.
 */
#include "cli/structure_options.hpp"

#include <vector>

#include "cli/options.hpp"
#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"
#include "session/option_table.hpp"

namespace orvalis::cli {

const std::set<std::string> structure_options = {"--structure", "--symprec", "--density"};

std::string structure_options_help() {
    return options_help({"--structure", "--symprec", "--density"});
}

double points_per_inverse_angstrom(const Args& args) {
    auto text = args.value("--density");
    if (!text) return 0;
    const double density = require_real(*text, "--density");
    // Written as a negation so that NaN, which compares false with everything, would be refused
    // too; 0 stays free to mean that no density was given.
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
    // Collects the clashing options before throwing, so --a given with --beta is reported once, as
    // "--a, --beta".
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
    const long long points =
        require_whole(args.value_or("--points", option_row("--points").fallback), "--points");
    // Read before the listing is built, so a wrong --density is refused before structure_listing
    // is called on the file.
    const double density = points_per_inverse_angstrom(args);
    // Counted by length only after --skip, so that a segment left out cannot refuse the path.
    StructureListing l = structure_listing(*file, symprec, points, 0);
    l.listing.points_per_inverse_angstrom = density;
    untick_skipped(args, l.listing);
    return l;
}

LatticeListing listing_of(const Args& args, const std::optional<StructureListing>& structure) {
    if (structure) return structure->listing;
    LatticeListing listing = lattice_listing(args);  // --skip applied
    listing.points_per_inverse_angstrom = points_per_inverse_angstrom(args);
    return listing;
}

}  // namespace orvalis::cli
