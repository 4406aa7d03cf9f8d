/*
 * Turns the lattice options into a path table with one tick per segment. list_lattice resolves the
 * label, builds the generator, asks it for the table and then clears the ticks that --skip names;
 * selected() later filters the path by those ticks. Wrong input ends in an exception, so a
 * returned listing is complete.
 */
#include "cli/lattice_options.hpp"

#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"
#include "kpath/crystal_systems.hpp"

namespace orvalis::cli {

const std::set<std::string> lattice_value_options = {
    "--lattice", "--a", "--b", "--c", "--alpha", "--beta", "--gamma", "--points", "--skip"};

const char* const lattice_options_help =
    "  --lattice L     crystal-system label as the KPOINTS dialog offers it\n"
    "                  (\"Cubic, face-centered, cF\") or its Pearson symbol (cP, cF, cI,\n"
    "                  hP, hR, tP, tI, oP, oS, oF, oI, mP, mS, aP); default aP\n"
    "  --a --b --c     lattice lengths in Angstrom (default 1)\n"
    "  --alpha --beta --gamma\n"
    "                  lattice angles in degrees (default 90)\n"
    "  --points N      k-points of the shortest ticked segment (\"Minimum # of points\",\n"
    "                  default 10)\n"
    "  --skip I,J,...  untick the segments at these 1-based positions of the path\n";

// Keeps the order of the path. ticked must be as long as table.path, since both are read with the
// same index: three segments ticked true, false, true give the first and the third.
Path Lattice_listing::selected() const {
    Path out;
    for (std::size_t i = 0; i < table.path.size(); ++i)
        if (ticked[i]) out.push_back(table.path[i]);
    return out;
}

Lattice_listing list_lattice(const Args& args) {
    const std::string lattice = args.value_or("--lattice", "Triclinic, primitive, aP");
    auto label = crystal_label_for(lattice);
    if (!label)
        throw Error("--lattice: \"" + lattice +
                    "\" is neither one of the 14 crystal-system labels nor a Pearson symbol "
                    "(cP, cF, cI, hP, hR, tP, tI, oP, oS, oF, oI, mP, mS, aP)");
    // Defaults are texts that go through the same parser as typed values, and passing opt along
    // lets an error name the option.
    auto real = [&](const char* opt, const char* fallback) {
        return require_real(args.value_or(opt, fallback), opt);
    };
    K_points kpts(*label, real("--a", "1"), real("--b", "1"), real("--c", "1"),
                  real("--alpha", "90"), real("--beta", "90"), real("--gamma", "90"),
                  require_whole(args.value_or("--points", "10"), "--points"));
    auto table = kpts.Kpoint_path();
    if (!table) throw Error("--lattice: no table for \"" + *label + "\"");

    // All segments start ticked, and the vector gets its length from the table here, which
    // selected() relies on.
    Lattice_listing out{*label, kpts, *table, std::vector<bool>(table->path.size(), true)};
    if (auto skip = args.value("--skip")) {
        std::string text = *skip;
        // Commas become blanks so that "2,4" splits into the tokens 2 and 4.
        for (char& ch : text)
            if (ch == ',') ch = ' ';
        for (auto token : split_tokens(text)) {
            const long long pos = require_whole(token, "--skip");
            // The check must come before the cast below: position 0 would turn into a huge
            // unsigned index. For a path of 5 segments 1 to 5 pass, and 5 clears ticked[4]. Naming
            // a position twice does no harm.
            if (pos < 1 || pos > static_cast<long long>(table->path.size()))
                throw Error("--skip: " + std::string(token) + " is not a segment of the " +
                            table->variant + " path (1 to " + std::to_string(table->path.size()) +
                            ")");
            out.ticked[static_cast<std::size_t>(pos - 1)] = false;
        }
    }
    return out;
}

}  // namespace orvalis::cli
