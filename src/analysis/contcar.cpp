/*
 * Reads the lattice, the species names and the ion counts of a structure file, each by a function
 * that reads the whole file anew and keeps no state. The lattice is left to poscar_lattice, while
 * names and counts are taken from fixed lines after a check that the file is long enough. Bad
 * input ends in an Error that carries the path and, where one line is to blame, its number.
 */
#include "analysis/contcar.hpp"

#include "analysis/structure.hpp"
#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"

namespace orvalis {

LatticeVectors read_lattice_vectors(const std::string& contcar_path) {
    const std::string text = read_text_file(contcar_path);
    Vec3 axis_scale{};
    return poscar_lattice(split_lines(text), contcar_path, axis_scale);
}

std::vector<std::string> read_species_names(const std::string& contcar_path) {
    const std::string text = read_text_file(contcar_path);
    const auto lines = split_lines(text);
    if (lines.size() < 6)
        throw Error(contcar_path, 0,
                    "has " + std::to_string(lines.size()) +
                        " lines; the species names are expected on line 6");
    const auto words = split_tokens(lines[5]);
    if (words.empty())
        throw Error(contcar_path, 6, "expected the species names, found an empty line");
    std::vector<std::string> out;
    bool all_numbers = true;
    for (auto w : words) {
        // "Ta/b94d0231aa3": the name, then the hash of the potential VASP 6 adds.
        const auto slash = w.find('/');
        // A word that starts with the slash is kept whole, as cutting it would leave an empty
        // name.
        if (slash != std::string_view::npos && slash > 0) w = w.substr(0, slash);
        // One word that is not a number is enough to accept the line: "4 8" is refused below, "Ta
        // 8" is not.
        all_numbers = all_numbers && parse_whole(w).has_value();
        out.emplace_back(w);
    }
    if (all_numbers)
        throw Error(contcar_path, 6,
                    "holds ion counts instead of species names (an old-style POSCAR without a "
                    "species line); add a line with the species names above the counts");
    return out;
}

std::vector<int> read_species_counts(const std::string& contcar_path) {
    const std::string text = read_text_file(contcar_path);
    const auto lines = split_lines(text);
    if (lines.size() < 7)
        throw Error(contcar_path, 0,
                    "has " + std::to_string(lines.size()) +
                        " lines; the ion counts are expected on line 7");
    const auto words = split_tokens(lines[6]);
    if (words.empty())
        throw Error(contcar_path, 7,
                    "expected the number of ions of each species, found an empty line");
    std::vector<int> counts;
    for (auto w : words) {
        auto v = parse_whole(w);
        // The upper bound also keeps the value within int for the cast below. A count of 0 is
        // accepted and keeps its place, so counts still line up with the names.
        if (!v || *v < 0 || *v > 100000000)
            throw Error(contcar_path, 7,
                        "expected the number of ions of each species as whole numbers, found \"" +
                            std::string(w) + "\"");
        counts.push_back(static_cast<int>(*v));
    }
    return counts;
}

}  // namespace orvalis
