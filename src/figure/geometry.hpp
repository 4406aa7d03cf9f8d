#pragma once
// Points, rectangles and affine maps shared by the figure model and the renderer.
#include <cmath>

namespace orvalis::figure {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// An axis-aligned rectangle by its lower and upper corners (in whatever space it lives in).
struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    bool operator==(const Rect&) const = default;
};

// x' = a x + c y + e,  y' = b x + d y + f  (the cairo / PostScript order of coefficients).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // this after `first`: p -> this(first(p)).
    Affine after(const Affine& first) const {
        return {a * first.a + c * first.b,     b * first.a + d * first.b,
                a * first.c + c * first.d,     b * first.c + d * first.d,
                a * first.e + c * first.f + e, b * first.e + d * first.f + f};
    }
    // The map back: p -> q with apply(q) == p; the identity for a map that is not invertible.
    Affine inverted() const {
        double det = a * d - b * c;
        if (det == 0) return Affine{};
        return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    }
    bool operator==(const Affine&) const = default;
};

}  // namespace orvalis::figure
