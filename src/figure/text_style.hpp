#pragma once
// Fonts of figure texts: the style a text asks for, and the default family and size of a figure
// that fill what the style leaves open.
#include <string>

#include "figure/color.hpp"

namespace orvalis::figure {

// The family and size a text takes when it names none of its own. Each figure carries one.
struct DefaultFont {
    // A fontconfig family name such as "Times New Roman"; empty means the system's sans-serif
    // face.
    std::string family = "DejaVu Sans";
    double size_pt = 10;
};

// A requested text style; an empty family or a size <= 0 means "the default at creation".
struct TextStyle {
    std::string family;
    double size_pt = 0;
    Color color{0, 0, 0, 1};
    // Fills the family and size left open from `defaults`.
    TextStyle resolved(const DefaultFont& defaults) const;
};

inline TextStyle text_size(double size_pt) { return TextStyle{{}, size_pt}; }
inline TextStyle text_font(std::string family, double size_pt) {
    return TextStyle{std::move(family), size_pt};
}

}  // namespace orvalis::figure
