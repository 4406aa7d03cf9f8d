#pragma once
// The 14 crystal systems that select a lattice table: one row each with its Pearson symbol, the
// label the KPOINTS dialog, POINTS.json and orvalis-cli use, its place in the dialog's menu and
// the generator's table function.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kpath/point_table.hpp"

namespace orvalis {

class K_points;

struct CrystalSystem {
    std::string_view pearson;  // "cF"
    std::string label;         // "Cubic, face-centered, cF" (ends with the Pearson symbol)
    int menu_rank;             // 0 for the first entry of the KPOINTS dialog's menu
    Lattice_table (K_points::*table)();
};

// The 14 rows, in the order in which K_points::Kpoint_path tests the labels.
std::span<const CrystalSystem> crystal_systems();

// The row of a label (exact, case-sensitive) or null.
const CrystalSystem* crystal_system_of(std::string_view label);

// The labels in the order of crystal_systems().
const std::array<std::string, 14>& crystal_labels_dispatch_order();

// The order of the crystal-system menu of the KPOINTS dialog ("Triclinic, primitive, aP" first).
const std::array<std::string, 14>& crystal_labels_menu_order();

// "cF" -> "Cubic, face-centered, cF"; a full label is returned as it is. nullopt when `text`
// is neither one of the 14 labels nor the Pearson symbol at the end of one.
std::optional<std::string> crystal_label_for(std::string_view text);

}  // namespace orvalis
