#pragma once
// Thinning of dense polylines before they are stroked: a DOS of 2,000 bins drawn 400 pixels
// high has five points per pixel, and a band of 500 k-points more than one. Points whose
// removal moves the line by less than `tolerance` (device units) are dropped, so the drawing
// looks the same and costs a fraction.
#include <vector>

#include "figure/geometry.hpp"

namespace orvalis::figure {

// Returns a subsequence of `pts` holding the first and the last point, such that every dropped
// point lies within `tolerance` of the kept segment that replaces it. tolerance <= 0 keeps all.
std::vector<Point> simplify_polyline(const std::vector<Point>& pts, double tolerance);

}  // namespace orvalis::figure
