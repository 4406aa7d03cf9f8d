#include "analysis/contcar.hpp"

#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"

namespace orvalis {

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
    bool all_numbers = true;
    for (auto w : words) all_numbers = all_numbers && parse_whole(w).has_value();
    if (all_numbers)
        throw Error(contcar_path, 6,
                    "holds ion counts instead of species names (an old-style POSCAR without a "
                    "species line); add a line with the species names above the counts");
    std::vector<std::string> out;
    for (auto w : words) out.emplace_back(w);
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
        if (!v || *v < 0 || *v > 100000000)
            throw Error(contcar_path, 7,
                        "expected the number of ions of each species as whole numbers, found \"" +
                            std::string(w) + "\"");
        counts.push_back(static_cast<int>(*v));
    }
    return counts;
}

}  // namespace orvalis
