/*
 * Turns a cell number into a rectangle in figure fractions: the number is split into row and
 * column, cell_sizes shares out the extent in each direction, and the cells and gaps before the
 * wanted one are added up.
 */
#include "figure/grid_layout.hpp"

#include <numeric>
#include <string>

#include "common/error.hpp"

namespace orvalis::figure {

namespace {

// Sizes of the cells along one direction of extent `total`, with gaps of `gap_factor` times
// the mean cell size between them.
std::vector<double> cell_sizes(int n, const std::vector<double>& ratios, double total,
                               double gap_factor) {
    std::vector<double> r = ratios.empty() ? std::vector<double>(n, 1.0) : ratios;
    if (static_cast<int>(r.size()) != n)
        throw Error("grid layout: " + std::to_string(r.size()) + " ratios for " +
                    std::to_string(n) + " cells");
    // n cells and n - 1 gaps fill `total`: for n = 2, total 0.775 and factor 0.2 the mean is 0.775
    // / 2.2, about 0.352.
    double mean_cell = total / (n + gap_factor * (n - 1));
    double sum = std::accumulate(r.begin(), r.end(), 0.0);
    // Only the proportions of the ratios count: 3 and 1 with a mean of 0.352 give 0.528 and 0.176.
    for (double& v : r) v = v / sum * mean_cell * n;
    return r;
}

}  // namespace

Rect GridSpec::cell(int index) const {
    if (nrows < 1 || ncols < 1 || index < 0 || index >= nrows * ncols)
        throw Error("grid layout: no cell " + std::to_string(index) + " in " +
                    std::to_string(nrows) + " x " + std::to_string(ncols));
    int row = index / ncols, col = index % ncols;
    double w_total = right - left, h_total = top - bottom;
    auto widths = cell_sizes(ncols, width_ratios, w_total, wspace);
    auto heights = cell_sizes(nrows, height_ratios, h_total, hspace);
    // Must use the same mean cell size as cell_sizes, or the last cell would not end at `right`.
    double gap_w = ncols > 1 ? wspace * w_total / (ncols + wspace * (ncols - 1)) : 0;
    double gap_h = nrows > 1 ? hspace * h_total / (nrows + hspace * (nrows - 1)) : 0;
    double x0 = left;
    for (int c = 0; c < col; ++c) x0 += widths[c] + gap_w;
    double y1 = top;  // rows from the top
    for (int r = 0; r < row; ++r) y1 -= heights[r] + gap_h;
    return Rect{x0, y1 - heights[row], x0 + widths[col], y1};
}

}  // namespace orvalis::figure
