#pragma once
// Ribbons laid straight on pixels. The fat bands of a large run are hundreds of translucent
// ribbons of thousands of edges each; as polygons, a general scan converter spends most of a
// screen image's drawing time on them. A ribbon is an area between two curves over the same x,
// so each column of pixels meets it in one span of rows: the union of the ribbons is found
// column by column, with the span ends exact to the fraction of a row and four samples across
// each pixel (as fine as a coarse polygon grid smooths the edges of wide areas).
#include <cstdint>
#include <span>
#include <vector>

namespace orvalis::figure {

// How much of each pixel of `width` x `height` pixels a shape covers, 0 to 255, rows of
// `stride` bytes (a multiple of four); the first pixel is (x0, y0) on the page.
struct CoverageMask {
    int x0 = 0, y0 = 0, width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> alpha;
    bool empty() const { return width <= 0 || height <= 0; }
};

// One ribbon in device pixels: at x[j] it covers the rows between y_a[j] and y_b[j] (either may
// be the upper one), linearly in between; x never decreases and every value is finite.
struct PixelRibbon {
    std::vector<double> x, y_a, y_b;
};

// The union of `ribbons` on the pixels x0 .. x0 + width - 1, y0 .. y0 + height - 1.
CoverageMask ribbon_coverage(std::span<const PixelRibbon> ribbons, int x0, int y0, int width,
                             int height);

}  // namespace orvalis::figure
