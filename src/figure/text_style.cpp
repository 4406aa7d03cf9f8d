#include "figure/text_style.hpp"

namespace orvalis::figure {

namespace {
// Process-wide, like the rc settings of plotting libraries; all drawing runs on one thread.
std::string g_family = "DejaVu Sans";
double g_size = 10.0;
}  // namespace

void set_default_font(std::string family, double size_pt) {
    g_family = std::move(family);
    if (size_pt > 0) g_size = size_pt;
}
const std::string& default_font_family() { return g_family; }
double default_font_size() { return g_size; }

TextStyle TextStyle::resolved() const {
    TextStyle t = *this;
    if (t.family.empty()) t.family = g_family;
    if (!(t.size_pt > 0)) t.size_pt = g_size;
    return t;
}

}  // namespace orvalis::figure
