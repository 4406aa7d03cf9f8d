#include "figure/path_simplify.hpp"

#include <cmath>

namespace orvalis::figure {

namespace {

double squared_distance_to_segment(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Clamped to 0 .. 1 as fmax(0, fmin(1, t)) does (a t that is not a number gives 1), by plain
    // comparisons the compiler keeps inline: this runs for every pending point of every line.
    t = t < 1.0 ? t : 1.0;
    t = t > 0.0 ? t : 0.0;
    double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

// Bounds the work per point; a straight stretch longer than this is cut into pieces.
constexpr std::size_t max_pending = 48;

}  // namespace

std::vector<Point> simplify_polyline(const std::vector<Point>& pts, double tolerance) {
    if (tolerance <= 0 || pts.size() < 3) return pts;
    const double tol2 = tolerance * tolerance;
    std::vector<Point> out;
    out.reserve(pts.size() / 2 + 2);
    out.push_back(pts[0]);
    Point anchor = pts[0];
    std::vector<Point> pending;  // points since the anchor, all within reach of anchor->last
    pending.reserve(max_pending);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        Point p = pts[i];
        bool fits = pending.size() < max_pending;
        for (std::size_t j = 0; fits && j < pending.size(); ++j)
            fits = squared_distance_to_segment(pending[j], anchor, p) <= tol2;
        if (!fits) {
            anchor = pending.back();
            out.push_back(anchor);
            pending.clear();
        }
        pending.push_back(p);
    }
    out.push_back(pending.back());
    return out;
}

}  // namespace orvalis::figure
