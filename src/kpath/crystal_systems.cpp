#include "kpath/crystal_systems.hpp"

namespace orvalis {

const std::array<std::string, 14>& crystal_labels_dispatch_order() {
    static const std::array<std::string, 14> labels = {
        "Cubic, primitive, cP",
        "Cubic, face-centered, cF",
        "Cubic, body-centered, cI",
        "Hexagonal, primitive, hP",
        "Rhombohedral, primitive, hR",
        "Tetragonal, primitive, tP",
        "Tetragonal, body-centered, tI",
        "Orthorhombic, primitive, oP",
        "Orthorhombic, C-centered, oS",
        "Orthorhombic, face-centered, oF",
        "Orthorhombic, body-centered, oI",
        "Monoclinic, primitive, mP",
        "Monoclinic, C-centered, mS",
        "Triclinic, primitive, aP",
    };
    return labels;
}

const std::array<std::string, 14>& crystal_labels_menu_order() {
    static const std::array<std::string, 14> labels = {
        "Triclinic, primitive, aP",        "Monoclinic, primitive, mP",
        "Monoclinic, C-centered, mS",      "Orthorhombic, primitive, oP",
        "Orthorhombic, face-centered, oF", "Orthorhombic, body-centered, oI",
        "Orthorhombic, C-centered, oS",    "Tetragonal, primitive, tP",
        "Tetragonal, body-centered, tI",   "Hexagonal, primitive, hP",
        "Rhombohedral, primitive, hR",     "Cubic, primitive, cP",
        "Cubic, face-centered, cF",        "Cubic, body-centered, cI",
    };
    return labels;
}

std::optional<std::string> crystal_label_for(std::string_view text) {
    for (const auto& label : crystal_labels_dispatch_order()) {
        if (text == label) return label;
        // The Pearson symbol is the last two characters, after ", ".
        if (text.size() == 2 && std::string_view(label).substr(label.size() - 2) == text)
            return label;
    }
    return std::nullopt;
}

}  // namespace orvalis
