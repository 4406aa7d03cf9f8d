/*
 * Completes a copy of a text style from the figure's defaults; a NaN size counts as open.
 */
#include "figure/text_style.hpp"

namespace orvalis::figure {

TextStyle TextStyle::resolved(const DefaultFont& defaults) const {
    TextStyle t = *this;
    if (t.family.empty()) t.family = defaults.family;
    if (!(t.size_pt > 0)) t.size_pt = defaults.size_pt;
    return t;
}

}  // namespace orvalis::figure
