#pragma once
// The structure file CONTCAR of a calculation folder: species names (line 6) and the number of
// ions of each species (line 7).
#include <string>
#include <vector>

namespace orvalis {

// The whitespace-separated words of line 6. Throws orvalis::Error naming the file when it
// cannot be read, has fewer than six lines, or is an old-style file whose line 6 already holds
// the ion counts (no species line).
std::vector<std::string> read_species_names(const std::string& contcar_path);

// The whole numbers of line 7: the number of ions of each species, in the order of the
// species names. Throws orvalis::Error naming the file and line 7 when the line is missing or
// holds anything but whole numbers of at least 0.
std::vector<int> read_species_counts(const std::string& contcar_path);

}  // namespace orvalis
