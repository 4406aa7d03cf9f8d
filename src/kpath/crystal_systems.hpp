#pragma once
// The 14 crystal-system labels that select a lattice table, in the generator's dispatch order
// and in the order of the KPOINTS dialog's menu, and their Pearson symbols.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis {

// The order in which K_points::Kpoint_path tests the labels.
const std::array<std::string, 14>& crystal_labels_dispatch_order();

// The order of the crystal-system menu of the KPOINTS dialog ("Triclinic, primitive, aP" first).
const std::array<std::string, 14>& crystal_labels_menu_order();

// "cF" -> "Cubic, face-centered, cF"; a full label is returned as it is. nullopt when `text`
// is neither one of the 14 labels nor the Pearson symbol at the end of one.
std::optional<std::string> crystal_label_for(std::string_view text);

}  // namespace orvalis
