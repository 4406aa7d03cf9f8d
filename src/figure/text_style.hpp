#pragma once
// Fonts of figure texts, and the process-wide default family and size that every text
// created without a family or size of its own takes.
#include <string>

#include "figure/color.hpp"

namespace orvalis::figure {

// Sets the default family (a fontconfig family name such as "Times New Roman"; empty means
// the system's sans-serif face) and size in points. Holds until set again.
void set_default_font(std::string family, double size_pt);
const std::string& default_font_family();
double default_font_size();

// A requested text style; an empty family or a size <= 0 means "the default at creation".
struct TextStyle {
    std::string family;
    double size_pt = 0;
    Color color{0, 0, 0, 1};
    // Fills the family and size left open with the current process-wide defaults.
    TextStyle resolved() const;
};

inline TextStyle text_size(double size_pt) { return TextStyle{{}, size_pt}; }
inline TextStyle text_font(std::string family, double size_pt) {
    return TextStyle{std::move(family), size_pt};
}

}  // namespace orvalis::figure
