#pragma once
// The main layout of every band-structure figure: band axes on the left (cell 0) and DOS
// axes on the right (cell 1), widths 2 : 1, from 0.1 to 0.95 of the figure width.
#include "figure/grid_layout.hpp"

namespace orvalis {

inline figure::GridSpec main_layout() {
    figure::GridSpec g;
    g.nrows = 1;
    g.ncols = 2;
    g.width_ratios = {2, 1};
    g.left = 0.1;
    g.right = 0.95;
    g.wspace = 0.15;
    return g;
}

// A figure of one panel (the bands alone, or the DOS alone): one cell over the width the two
// panels of the main layout take together.
inline figure::GridSpec one_panel_layout() {
    figure::GridSpec g;
    g.left = 0.1;
    g.right = 0.95;
    return g;
}

}  // namespace orvalis
