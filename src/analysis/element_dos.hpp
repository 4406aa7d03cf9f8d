#pragma once
// Projections summed over the ions of each species.
#include <string>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

// Fills `DOS_element_new` (Nb x Nk x S) from `DOS_elements`: species s receives the sum over
// the next counts[s] ions in file order. Ions beyond the sum of the counts are left out.
// Throws orvalis::Error naming `contcar_file` (line 7) when the counts add up to more ions
// than the record has.
void element_DOS(Energy& e, const std::vector<int>& counts, const std::string& contcar_file);

}  // namespace orvalis
