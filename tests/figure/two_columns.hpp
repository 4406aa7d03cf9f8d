#pragma once
// The layout of the figures the figure tests draw: two columns, widths 2 : 1, as a
// band-structure figure has them.
#include "figure/grid_layout.hpp"

namespace orvalis::test {

inline figure::GridSpec two_columns() {
    figure::GridSpec g;
    g.ncols = 2;
    g.width_ratios = {2, 1};
    g.left = 0.1;
    g.right = 0.95;
    g.wspace = 0.15;
    return g;
}

}  // namespace orvalis::test
