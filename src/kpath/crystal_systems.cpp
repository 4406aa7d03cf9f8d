/*
 * Keeps one table of the 14 Bravais lattices, tying each Pearson symbol and label to its place in
 * the menu and its k-point method. The lookups and both label lists are read from this table, so a
 * lattice is changed in one place. The table and the lists are built on first use and last for the
 * whole program, so the spans, pointers and references handed out stay valid.
 */
#include "kpath/crystal_systems.hpp"

#include "kpath/k_points.hpp"

namespace orvalis {

std::span<const CrystalSystem> crystal_systems() {
    // Row order is the dispatch order. The numbers are menu positions and must be 0 to 13, each
    // used once: a repeated one would overwrite a label and leave another entry blank.
    static const std::array<CrystalSystem, 14> rows = {{
        {"cP", "Cubic, primitive, cP", 11, &K_points::Kpoint_cubic},
        {"cF", "Cubic, face-centered, cF", 12, &K_points::Kpoint_fcc},
        {"cI", "Cubic, body-centered, cI", 13, &K_points::Kpoint_bcc},
        {"hP", "Hexagonal, primitive, hP", 9, &K_points::Kpoint_hexagonal},
        {"hR", "Rhombohedral, primitive, hR", 10, &K_points::Kpoint_rhombohedral},
        {"tP", "Tetragonal, primitive, tP", 7, &K_points::Kpoint_tetragonal},
        {"tI", "Tetragonal, body-centered, tI", 8, &K_points::Kpoint_body_tetragonal},
        {"oP", "Orthorhombic, primitive, oP", 3, &K_points::Kpoint_orthorhombic},
        {"oS", "Orthorhombic, C-centered, oS", 6, &K_points::Kpoint_c_orthorhombic},
        {"oF", "Orthorhombic, face-centered, oF", 4, &K_points::Kpoint_face_orthorhombic},
        {"oI", "Orthorhombic, body-centered, oI", 5, &K_points::Kpoint_body_orthorhombic},
        {"mP", "Monoclinic, primitive, mP", 1, &K_points::Kpoint_monoclinic},
        {"mS", "Monoclinic, C-centered, mS", 2, &K_points::Kpoint_c_monoclinic},
        {"aP", "Triclinic, primitive, aP", 0, &K_points::Kpoint_triclinic},
    }};
    return rows;
}

const CrystalSystem* crystal_system_of(std::string_view label) {
    for (const CrystalSystem& s : crystal_systems())
        if (s.label == label) return &s;
    return nullptr;
}

const std::array<std::string, 14>& crystal_labels_dispatch_order() {
    static const std::array<std::string, 14> labels = [] {
        std::array<std::string, 14> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = crystal_systems()[i].label;
        return out;
    }();
    return labels;
}

const std::array<std::string, 14>& crystal_labels_menu_order() {
    static const std::array<std::string, 14> labels = [] {
        std::array<std::string, 14> out;
        for (const CrystalSystem& s : crystal_systems())
            out[static_cast<std::size_t>(s.menu_rank)] = s.label;
        return out;
    }();
    return labels;
}

// Takes either form, so "cF" and "Cubic, face-centered, cF" both give the full label; the match is
// exact, including case.
std::optional<std::string> crystal_label_for(std::string_view text) {
    for (const CrystalSystem& s : crystal_systems())
        if (text == s.label || text == s.pearson) return s.label;
    return std::nullopt;
}

}  // namespace orvalis
