#pragma once
// Grid layouts: a rectangle of the figure (fractions of its width and height from the
// lower-left corner) cut into rows and columns of cells, one axes per cell.
#include <vector>

#include "figure/geometry.hpp"

namespace orvalis::figure {

// Defaults for what a layout does not set, as the common plotting libraries choose them
// (and as physics journals' figures from them look): margins 0.125 / 0.9 left and right,
// 0.125 / 0.88 bottom and top (an eighth of the height keeps an axis label of
// 16 points below tick labels of 16 points on a 5-inch figure), gaps of 0.2 mean cell widths or
// heights.
struct GridSpecDefaults {
    static constexpr double left = 0.125;
    static constexpr double right = 0.9;
    static constexpr double bottom = 0.125;
    static constexpr double top = 0.88;
    static constexpr double wspace = 0.2;
    static constexpr double hspace = 0.2;
};

struct GridSpec {
    int nrows = 1;
    int ncols = 1;
    std::vector<double> width_ratios;   // empty: all equal
    std::vector<double> height_ratios;  // empty: all equal; rows counted from the top
    double left = GridSpecDefaults::left;
    double right = GridSpecDefaults::right;
    double bottom = GridSpecDefaults::bottom;
    double top = GridSpecDefaults::top;
    double wspace = GridSpecDefaults::wspace;  // column gap / mean column width
    double hspace = GridSpecDefaults::hspace;  // row gap / mean row height

    // Cell `index` (row by row from the top-left cell, from 0) in figure fractions.
    // Throws orvalis::Error for an index outside the grid or ratios of the wrong count.
    Rect cell(int index) const;
    Rect cell(int row, int col) const { return cell(row * ncols + col); }
};

}  // namespace orvalis::figure
