#include "figure/render.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/error.hpp"
#include "figure/cairo_renderer.hpp"
#include "figure/math_text.hpp"
#include "figure/path_simplify.hpp"
#include "figure/ribbon_coverage.hpp"
#include "figure/ticks.hpp"

namespace orvalis::figure {

// Axes furniture, in points, as the common plotting libraries draw it by default.
namespace style {
constexpr double frame_width = 0.8;
constexpr double tick_length = 3.5;
constexpr double tick_width = 0.8;
constexpr double tick_pad = 3.5;   // between tick mark and its label
constexpr double label_pad = 4.0;  // between tick labels and the axis label
constexpr double grid_width = 0.8;
const Color grid_color = Color::grey(0.690196);  // #b0b0b0
// Legend, in units of its font size (except the shadow offset, in points).
constexpr double legend_border_pad = 0.4;
// Between the rows' line boxes: with a line box of about 1.1 em, rows 1.4 em apart.
constexpr double legend_label_spacing = 0.3;
constexpr double legend_column_spacing = 1.0;
constexpr double legend_handle_length = 2.0;
constexpr double legend_handle_text_pad = 0.8;
constexpr double legend_border_axes_pad = 0.5;
constexpr double legend_round = 0.2;
constexpr double legend_shadow_offset = 2.0;
// Opaque: with the shadow under it, a see-through box would come out grey with the grid
// lines showing through.
const Color legend_face{1, 1, 1, 1};
const Color legend_edge = Color::grey(0.8);
const Color legend_shadow{0.3, 0.3, 0.3, 0.5};
}  // namespace style

namespace {

// A legend is shrunk to fit its axes down to this size and no further, in points (only axes
// of a few centimetres with many entries come near it).
constexpr double min_legend_font_size = 1;

struct Ctx {
    Renderer& r;
    double u;  // device units per point
    // Dense lines are thinned to within a tenth of a pixel (raster) or a hundredth of a
    // point (vector files, which may be zoomed into).
    double simplify_tolerance = r.is_raster() ? 0.1 : 0.01;
};

FontSpec font_of(const TextStyle& t, double u) { return FontSpec{t.family, t.size_pt * u}; }

// A dash pattern in points as device units.
std::vector<double> device_dashes(const std::vector<double>& dashes_pt, double u) {
    std::vector<double> out;
    out.reserve(dashes_pt.size());
    for (double d : dashes_pt) out.push_back(d * u);
    return out;
}

Rect grown(const Rect& r, double by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

// Device points of a polyline, split where points are not finite or where a stretch lies
// wholly outside `keep` (bands far outside the energy window cost nothing). A dashed line keeps
// its pattern running across the stretches left out, so it looks as if drawn whole; after a
// point that is not finite (a new line) the pattern starts afresh.
void stroke_clipped_polyline(Ctx& c, const std::vector<Point>& pts, const Rect& keep,
                             const StrokeStyle& s) {
    std::vector<Point> run;
    const bool dashed = !s.dashes.empty();
    double along = 0;      // length of the line up to the current point
    double run_start = 0;  // ... up to the first point of `run`
    // A run wholly outside the part of the page being drawn shows nothing there: a strip of a
    // picture drawn in strips leaves out the runs of the other strips, and the work of thinning
    // them. The stroke reaches at most five widths past its points (a mitred corner).
    const Rect drawn = grown(c.r.drawn_area(), 5 * s.width + 1);
    auto shows = [&] {
        Rect b{run[0].x, run[0].y, run[0].x, run[0].y};
        for (const Point& p : run) {
            b.x0 = std::min(b.x0, p.x);
            b.x1 = std::max(b.x1, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.y1 = std::max(b.y1, p.y);
        }
        return b.x1 >= drawn.x0 && b.x0 <= drawn.x1 && b.y1 >= drawn.y0 && b.y0 <= drawn.y1;
    };
    auto flush = [&] {
        if (run.size() >= 2 && shows()) {
            if (s.dashes.empty()) {
                c.r.stroke_polyline(simplify_polyline(run, c.simplify_tolerance), s);
            } else {
                StrokeStyle from_here = s;
                from_here.dash_offset = s.dash_offset + run_start;
                c.r.stroke_polyline(simplify_polyline(run, c.simplify_tolerance), from_here);
            }
        }
        run.clear();
    };
    auto outside_same_side = [&](Point a, Point b) {
        return (a.x < keep.x0 && b.x < keep.x0) || (a.x > keep.x1 && b.x > keep.x1) ||
               (a.y < keep.y0 && b.y < keep.y0) || (a.y > keep.y1 && b.y > keep.y1);
    };
    bool have_previous = false;
    Point previous;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        Point p = pts[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            flush();
            have_previous = false;
            along = 0;
            continue;
        }
        // Only a dashed line needs to know how far along it a run starts.
        if (have_previous && dashed) along += std::hypot(p.x - previous.x, p.y - previous.y);
        if (!run.empty() && outside_same_side(run.back(), p)) {
            flush();
        }
        if (run.empty()) run_start = along;
        run.push_back(p);
        previous = p;
        have_previous = true;
    }
    flush();
}

// cairo holds coordinates in 24.8 fixed point; points zoomed far off the page are pulled in
// to a few million units, which keeps the visible part of every line as it is.
constexpr double far_off = 4e6;
Point within_reach(Point p) {
    return {std::clamp(p.x, -far_off, far_off), std::clamp(p.y, -far_off, far_off)};
}

// Device points; points that are not finite stay so (they break a line).
std::vector<Point> device_points(const Affine& t, const std::vector<double>& x,
                                 const std::vector<double>& y) {
    std::vector<Point> out(std::min(x.size(), y.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        Point p = t.apply({x[i], y[i]});
        out[i] = std::isfinite(p.x) && std::isfinite(p.y) ? within_reach(p) : p;
    }
    return out;
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Whether ribbon `i` of `rb` may show between the data heights y_lo and y_hi: a ribbon wholly
// above or below them (most bands of a large run, far from the energy window) is passed over at
// once.
bool may_show(const Ribbons& rb, std::size_t i, double y_lo, double y_hi) {
    const RibbonHeights h =
        rb.heights.size() == rb.ribbons.size() ? rb.heights[i] : ribbon_heights(rb.ribbons[i]);
    return !(h.lowest > y_hi || h.highest < y_lo);
}

// Ribbons on pixels, the axes' x along the page's: laid column by column (ribbon_coverage.hpp)
// on the pixels of the box in the part of the page being drawn, the clip to the box smoothing
// its edges. Each ribbon is cut where a point is not finite. False, with nothing drawn, when a
// ribbon turns back on itself along the page (it is then filled as a polygon).
bool fill_ribbons_on_pixels(Ctx& c, const Ribbons& rb, const Affine& t, const Rect& box,
                            double y_lo, double y_hi) {
    const Rect drawn = c.r.drawn_area();
    const double left = std::floor(std::max(box.x0, drawn.x0));
    const double right = std::ceil(std::min(box.x1, drawn.x1));
    const double top = std::floor(std::max(box.y0, drawn.y0));
    const double bottom = std::ceil(std::min(box.y1, drawn.y1));
    if (!(left < right && top < bottom)) return true;  // nothing of the box is being drawn
    std::vector<PixelRibbon> pieces;
    PixelRibbon piece;
    double piece_top = 0, piece_bottom = 0;
    bool one_way = true;
    auto close_piece = [&] {
        const std::size_t n = piece.x.size();
        if (n >= 2 && piece_bottom >= top && piece_top <= bottom) {
            if (piece.x.front() > piece.x.back()) {
                std::reverse(piece.x.begin(), piece.x.end());
                std::reverse(piece.y_a.begin(), piece.y_a.end());
                std::reverse(piece.y_b.begin(), piece.y_b.end());
            }
            for (std::size_t i = 1; i < n && one_way; ++i) one_way = piece.x[i - 1] <= piece.x[i];
            pieces.push_back(std::move(piece));
            piece = PixelRibbon{};
        }
        piece.x.clear();
        piece.y_a.clear();
        piece.y_b.clear();
    };
    for (std::size_t k = 0; k < rb.ribbons.size(); ++k) {
        if (!may_show(rb, k, y_lo, y_hi)) continue;
        const Ribbon& r = rb.ribbons[k];
        const std::size_t n = std::min({r.x.size(), r.lo.size(), r.hi.size()});
        piece.x.reserve(n);
        piece.y_a.reserve(n);
        piece.y_b.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Point hi = t.apply({r.x[i], r.hi[i]}), lo = t.apply({r.x[i], r.lo[i]});
            if (!finite(hi) || !finite(lo)) {
                close_piece();
                continue;
            }
            const Point a = within_reach(hi), b = within_reach(lo);
            if (piece.x.empty()) piece_top = piece_bottom = a.y;
            const double upper = std::min(a.y, b.y), lower = std::max(a.y, b.y);
            piece_top = upper < piece_top ? upper : piece_top;
            piece_bottom = lower > piece_bottom ? lower : piece_bottom;
            piece.x.push_back(a.x);
            piece.y_a.push_back(a.y);
            piece.y_b.push_back(b.y);
        }
        close_piece();
    }
    if (!one_way) return false;
    c.r.fill_coverage(
        ribbon_coverage(pieces, static_cast<int>(left), static_cast<int>(top),
                        static_cast<int>(right - left), static_cast<int>(bottom - top)),
        rb.face);
    return true;
}

// Ribbons as one shape. On pixels with the axes' x along the page's, column by column (above);
// else each ribbon cut into the pieces that can show in the box and in the part of the page
// being drawn (a stretch whose four corners lie beyond one edge shows nothing), each piece traced
// along its upper edge and back along its lower one. Points closer to the last one kept than the
// thinning step along both edges are left out: a filled area needs no finer outline, and the
// ribbons of a large run hold many more points than lines.
void draw_ribbons(Ctx& c, const Ribbons& rb, const Affine& t, const Rect& box) {
    const Rect drawn = c.r.drawn_area();
    const Rect keep{std::max(box.x0, drawn.x0) - 1, std::max(box.y0, drawn.y0) - 1,
                    std::min(box.x1, drawn.x1) + 1, std::min(box.y1, drawn.y1) + 1};
    const double step = c.r.is_raster() ? 2 : c.simplify_tolerance;
    auto beyond = [&](Point p, int edge) {
        switch (edge) {
            case 0:
                return p.x < keep.x0;
            case 1:
                return p.x > keep.x1;
            case 2:
                return p.y < keep.y0;
            default:
                return p.y > keep.y1;
        }
    };
    auto near = [&](Point a, Point b) {
        return std::abs(a.x - b.x) < step && std::abs(a.y - b.y) < step;
    };
    const Affine to_data = t.inverted();
    const Point corner_a = to_data.apply({keep.x0, keep.y0});
    const Point corner_b = to_data.apply({keep.x1, keep.y1});
    // The part of the page that shows, in data units.
    const double y_lo = std::min(corner_a.y, corner_b.y), y_hi = std::max(corner_a.y, corner_b.y);
    const bool plain_axes = t.b == 0 && t.c == 0 && std::isfinite(y_lo) && std::isfinite(y_hi);
    if (c.r.is_raster() && plain_axes && rb.clip &&
        fill_ribbons_on_pixels(c, rb, t, box, y_lo, y_hi))
        return;
    std::vector<std::vector<Point>> shapes;
    std::vector<Point> upper, lower;
    auto close_piece = [&] {
        if (upper.size() >= 2) {
            std::vector<Point> shape = std::move(upper);
            shape.insert(shape.end(), lower.rbegin(), lower.rend());
            shapes.push_back(std::move(shape));
        }
        upper.clear();
        lower.clear();
    };
    for (std::size_t k = 0; k < rb.ribbons.size(); ++k) {
        const Ribbon& r = rb.ribbons[k];
        const std::size_t n = std::min({r.x.size(), r.lo.size(), r.hi.size()});
        if (plain_axes && !may_show(rb, k, y_lo, y_hi)) continue;
        Point hi_before{}, lo_before{};
        bool have_before = false;
        for (std::size_t i = 0; i < n; ++i) {
            const Point hi = t.apply({r.x[i], r.hi[i]}), lo = t.apply({r.x[i], r.lo[i]});
            if (!finite(hi) || !finite(lo)) {
                close_piece();
                have_before = false;
                continue;
            }
            if (have_before) {
                bool hidden = false;
                for (int edge = 0; edge < 4 && !hidden; ++edge)
                    hidden = beyond(hi, edge) && beyond(lo, edge) && beyond(hi_before, edge) &&
                             beyond(lo_before, edge);
                if (hidden) {
                    close_piece();
                } else {
                    if (upper.empty()) {
                        upper.push_back(within_reach(hi_before));
                        lower.push_back(within_reach(lo_before));
                    }
                    const bool last = i + 1 == n;
                    if (last || !near(hi, upper.back()) || !near(lo, lower.back())) {
                        upper.push_back(within_reach(hi));
                        lower.push_back(within_reach(lo));
                    }
                }
            }
            hi_before = hi;
            lo_before = lo;
            have_before = true;
        }
        close_piece();
    }
    if (!shapes.empty()) c.r.fill_polygons(shapes, rb.face);
}

// Whether a line of width `width` on axes whose x and y run along the page's lies wholly above
// or wholly below the part of the page where it could show: beyond `keep`, where its runs are
// cut, or beyond the part being drawn (stroke_clipped_polyline). Such a line (most bands of a
// large run, far from the energy window or in another strip of the picture) is passed over
// before its points are turned into device units; the points are tested at the heights those
// would have, so nothing is left out that would have been drawn.
bool wholly_above_or_below(const Ctx& c, const Line& l, const Affine& t, const Rect& keep,
                           double width) {
    if (t.b != 0 || t.c != 0) return false;
    const Rect drawn = grown(c.r.drawn_area(), 5 * width + 1);
    const double top = std::max(keep.y0, drawn.y0), bottom = std::min(keep.y1, drawn.y1);
    bool above = true, below = true;
    const std::size_t n = std::min(l.x.size(), l.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(l.x[i])) continue;
        const double y = t.d * l.y[i] + t.f;
        if (!std::isfinite(y)) continue;
        above = above && y < top;
        below = below && y > bottom;
    }
    return above || below;
}

void draw_artist(Ctx& c, const Artist& a, const Affine& t, const Rect& box) {
    bool clipped = a.clip;
    if (clipped) c.r.push_clip(box);
    switch (a.kind) {
        case ArtistKind::line: {
            auto& l = static_cast<const Line&>(a);
            StrokeStyle s{l.color, l.width_pt * c.u, true, true, device_dashes(l.dashes, c.u)};
            if (l.x.size() > 2 && wholly_above_or_below(c, l, t, grown(box, s.width), s.width))
                break;
            auto pts = device_points(t, l.x, l.y);
            // Straight axis-parallel lines (zero lines, tick lines) sit on whole pixels.
            if (pts.size() == 2 && finite(pts[0]) && finite(pts[1]) &&
                (pts[0].x == pts[1].x || pts[0].y == pts[1].y)) {
                c.r.stroke_polyline(pts, s);
            } else {
                s.snap = false;
                stroke_clipped_polyline(c, pts, grown(box, s.width), s);
            }
            break;
        }
        case ArtistKind::fill: {
            auto& f = static_cast<const Fill&>(a);
            std::size_t n = std::min(f.x.size(), f.y.size());
            if (n < 2) break;
            // Along the curve, then back along the base line. Points with a value that is not
            // finite are left out of the area.
            auto base_of = [&](std::size_t i) {
                return f.base_is_x ? Point{f.base, f.y[i]} : Point{f.x[i], f.base};
            };
            std::vector<Point> poly;
            poly.reserve(2 * n);
            for (std::size_t i = 0; i < n; ++i) {
                Point q = t.apply({f.x[i], f.y[i]}), b = t.apply(base_of(i));
                if (finite(q) && finite(b)) poly.push_back(within_reach(q));
            }
            for (std::size_t i = n; i-- > 0;) {
                Point q = t.apply({f.x[i], f.y[i]}), b = t.apply(base_of(i));
                if (finite(q) && finite(b)) poly.push_back(within_reach(b));
            }
            if (poly.size() < 3) break;
            poly = simplify_polyline(poly, c.simplify_tolerance);
            c.r.fill_polygon(poly, f.face);
            if (f.outlined) {
                poly.push_back(poly.front());
                StrokeStyle s{f.edge, f.edge_width_pt * c.u, false, true};
                c.r.stroke_polyline(poly, s);
            }
            break;
        }
        case ArtistKind::line_collection: {
            auto& lc = static_cast<const LineCollection&>(a);
            Rect keep = grown(box, lc.width_pt * c.u);
            std::vector<Point> s, e;
            std::vector<Color> col;
            s.reserve(lc.starts.size());
            e.reserve(lc.starts.size());
            for (std::size_t i = 0; i < lc.starts.size(); ++i) {
                Point p = t.apply(lc.starts[i]), q = t.apply(lc.ends[i]);
                if (!finite(p) || !finite(q)) continue;
                p = within_reach(p);
                q = within_reach(q);
                if ((p.x < keep.x0 && q.x < keep.x0) || (p.x > keep.x1 && q.x > keep.x1) ||
                    (p.y < keep.y0 && q.y < keep.y0) || (p.y > keep.y1 && q.y > keep.y1))
                    continue;
                s.push_back(p);
                e.push_back(q);
                if (lc.colors.size() > 1) col.push_back(lc.colors[i]);
            }
            if (lc.colors.size() == 1) col = lc.colors;
            if (lc.colors.empty()) col = {Color{}};
            c.r.stroke_segments(s, e, col, lc.width_pt * c.u, device_dashes(lc.dashes, c.u));
            break;
        }
        case ArtistKind::ribbons:
            draw_ribbons(c, static_cast<const Ribbons&>(a), t, box);
            break;
        case ArtistKind::picture: {
            auto& p = static_cast<const Picture&>(a);
            if (!p.image) break;
            // Picture pixel space (0..w, 0..h) -> data: pixel centres at whole numbers.
            Affine pix_to_data{1, 0, 0, 1, -0.5, -0.5};
            c.r.draw_image(*p.image, t.after(pix_to_data));
            break;
        }
        case ArtistKind::text: {
            auto& tx = static_cast<const Text&>(a);
            Point p = t.apply({tx.x, tx.y});
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) break;
            const auto runs = parse_math_text(tx.text);
            const FontSpec font = font_of(tx.style, c.u);
            const double shift =
                tx.anchor != 0 ? tx.anchor * c.r.measure_text(runs, font).width : 0;
            c.r.draw_text(runs, font, tx.style.color, p.x - shift, p.y, 0);
            break;
        }
    }
    if (clipped) c.r.pop_clip();
}

void hline(Ctx& c, double x0, double x1, double y, const Color& col, double w) {
    Point pts[2] = {{x0, y}, {x1, y}};
    c.r.stroke_polyline(pts, StrokeStyle{col, w, true, false});
}
void vline(Ctx& c, double x, double y0, double y1, const Color& col, double w) {
    Point pts[2] = {{x, y0}, {x, y1}};
    c.r.stroke_polyline(pts, StrokeStyle{col, w, true, false});
}

struct AxisLayout {
    std::vector<double> ticks;   // data positions in view
    std::vector<double> device;  // their device coordinate along the axis
    std::vector<std::string> labels;
    int exponent = 0;  // labels in units of 10^exponent
};

AxisLayout layout_axis(const Axes& ax, Axis which, const Affine& t, const Rect& box, double u) {
    AxisLayout L;
    double length_pt = (which == Axis::x ? box.width() : box.height()) / u;
    L.ticks = ax.tick_positions(which, length_pt);
    L.labels = ax.tick_labels(which, L.ticks);
    L.exponent = ax.tick_exponent(which, L.ticks);
    auto [lo, hi] = ax.lim(which);
    for (double v : L.ticks)
        L.device.push_back(which == Axis::x ? t.apply({v, lo}).x : t.apply({hi, v}).y);
    (void)hi;
    return L;
}

void draw_grid(Ctx& c, const AxisLayout& xl, const AxisLayout& yl, const Rect& box) {
    double w = style::grid_width * c.u;
    for (double x : xl.device) vline(c, x, box.y0, box.y1, style::grid_color, w);
    for (double y : yl.device) hline(c, box.x0, box.x1, y, style::grid_color, w);
}

// Tick marks, tick labels and the axis labels of both directions.
void draw_axis_furniture(Ctx& c, const Axes& ax, const AxisLayout& xl, const AxisLayout& yl,
                         const Rect& box) {
    double u = c.u;
    double tick_len = style::tick_length * u, tick_w = style::tick_width * u;
    const AxisState& xs = ax.axis(Axis::x);
    const AxisState& ys = ax.axis(Axis::y);
    double edge_bottom = box.y1, edge_left = box.x0;
    // x direction
    if (xs.ticks_visible)
        for (double x : xl.device) vline(c, x, box.y1, box.y1 + tick_len, Color{}, tick_w);
    double label_top = box.y1 + tick_len + style::tick_pad * u;
    double lowest = box.y1 + (xs.ticks_visible ? tick_len : 0);
    if (xs.tick_labels_visible) {
        FontSpec f = font_of(xs.tick_style, u);
        for (std::size_t i = 0; i < xl.device.size(); ++i) {
            auto runs = parse_math_text(xl.labels[i]);
            if (runs.empty()) continue;
            TextMetrics m = c.r.measure_text(runs, f);
            double base = label_top + m.ink_ascent;
            c.r.draw_text(runs, f, xs.tick_style.color, xl.device[i] - m.width / 2, base, 0);
            lowest = std::max(lowest, base + m.ink_descent);
        }
    }
    if (xs.tick_labels_visible && xl.exponent != 0 && !xl.device.empty()) {
        // "×10^n" once, at the right end under the tick labels.
        auto runs = parse_math_text(exponent_label(xl.exponent));
        FontSpec f = font_of(xs.tick_style, u);
        TextMetrics m = c.r.measure_text(runs, f);
        c.r.draw_text(runs, f, xs.tick_style.color, box.x1 - m.width, lowest + 2 * u + m.ink_ascent,
                      0);
    }
    edge_bottom = lowest;
    if (xs.label) {
        auto runs = parse_math_text(xs.label->first);
        FontSpec f = font_of(xs.label->second, u);
        TextMetrics m = c.r.measure_text(runs, f);
        double top = edge_bottom + style::label_pad * u;
        // The top of a label is its tallest letter, so labels of different letters line up.
        double base = top + m.ascent * 0.8;
        c.r.draw_text(runs, f, xs.label->second.color, (box.x0 + box.x1) / 2 - m.width / 2, base,
                      0);
    }
    // y direction
    if (ys.ticks_visible)
        for (double y : yl.device) hline(c, box.x0 - tick_len, box.x0, y, Color{}, tick_w);
    double label_right = box.x0 - tick_len - style::tick_pad * u;
    double leftmost = box.x0 - (ys.ticks_visible ? tick_len : 0);
    if (ys.tick_labels_visible) {
        FontSpec f = font_of(ys.tick_style, u);
        for (std::size_t i = 0; i < yl.device.size(); ++i) {
            auto runs = parse_math_text(yl.labels[i]);
            if (runs.empty()) continue;
            TextMetrics m = c.r.measure_text(runs, f);
            double base = yl.device[i] + (m.ink_ascent - m.ink_descent) / 2;
            double x = label_right - m.width;
            c.r.draw_text(runs, f, ys.tick_style.color, x, base, 0);
            leftmost = std::min(leftmost, x);
        }
    }
    if (ys.tick_labels_visible && yl.exponent != 0 && !yl.device.empty()) {
        // "×10^n" once, above the top of the axis.
        auto runs = parse_math_text(exponent_label(yl.exponent));
        FontSpec f = font_of(ys.tick_style, u);
        TextMetrics m = c.r.measure_text(runs, f);
        c.r.draw_text(runs, f, ys.tick_style.color, box.x0, box.y0 - 3 * u - m.ink_descent, 0);
    }
    edge_left = leftmost;
    if (ys.label) {
        auto runs = parse_math_text(ys.label->first);
        FontSpec f = font_of(ys.label->second, u);
        TextMetrics m = c.r.measure_text(runs, f);
        double right = edge_left - style::label_pad * u;
        double base_x = right - m.descent;
        double start_y = (box.y0 + box.y1) / 2 + m.width / 2;
        c.r.draw_text(runs, f, ys.label->second.color, base_x, start_y, 90);
    }
}

void draw_frame(Ctx& c, const Rect& box) {
    double w = style::frame_width * c.u;
    hline(c, box.x0, box.x1, box.y0, Color{}, w);
    hline(c, box.x0, box.x1, box.y1, Color{}, w);
    vline(c, box.x0, box.y0, box.y1, Color{}, w);
    vline(c, box.x1, box.y0, box.y1, Color{}, w);
}

// A rectangle with rounded corners as a polygon.
std::vector<Point> rounded_rect(const Rect& r, double rad) {
    std::vector<Point> pts;
    rad = std::min({rad, r.width() / 2, r.height() / 2});
    constexpr int steps = 12;
    struct Corner {
        double cx, cy, a0;
    };
    Corner cs[4] = {{r.x1 - rad, r.y0 + rad, -M_PI / 2},
                    {r.x1 - rad, r.y1 - rad, 0},
                    {r.x0 + rad, r.y1 - rad, M_PI / 2},
                    {r.x0 + rad, r.y0 + rad, M_PI}};
    for (const auto& k : cs)
        for (int i = 0; i <= steps; ++i) {
            double ang = k.a0 + (M_PI / 2) * i / steps;
            pts.push_back({k.cx + rad * std::cos(ang), k.cy + rad * std::sin(ang)});
        }
    return pts;
}

// What a legend should not cover, in device units: lines as polylines, and filled areas as
// closed outlines.
struct DataShapes {
    std::vector<std::vector<Point>> lines;
    std::vector<std::vector<Point>> areas;
};

DataShapes data_shapes(const Axes& ax, const Affine& t) {
    DataShapes d;
    for (const auto& a : ax.artists()) {
        if (!a->visible) continue;
        switch (a->kind) {
            case ArtistKind::line: {
                auto& l = static_cast<const Line&>(*a);
                d.lines.push_back(device_points(t, l.x, l.y));
                break;
            }
            case ArtistKind::line_collection: {
                auto& lc = static_cast<const LineCollection&>(*a);
                for (std::size_t i = 0; i < lc.starts.size(); ++i)
                    d.lines.push_back({t.apply(lc.starts[i]), t.apply(lc.ends[i])});
                break;
            }
            case ArtistKind::fill: {
                auto& f = static_cast<const Fill&>(*a);
                std::vector<Point> outline;
                const std::size_t n = std::min(f.x.size(), f.y.size());
                for (std::size_t i = 0; i < n; ++i) outline.push_back(t.apply({f.x[i], f.y[i]}));
                for (std::size_t i = n; i-- > 0;)
                    outline.push_back(
                        t.apply(f.base_is_x ? Point{f.base, f.y[i]} : Point{f.x[i], f.base}));
                d.areas.push_back(std::move(outline));
                break;
            }
            case ArtistKind::ribbons:
                for (const Ribbon& r : static_cast<const Ribbons&>(*a).ribbons) {
                    std::vector<Point> outline;
                    for (std::size_t i = 0; i < r.x.size(); ++i)
                        outline.push_back(t.apply({r.x[i], r.hi[i]}));
                    for (std::size_t i = r.x.size(); i-- > 0;)
                        outline.push_back(t.apply({r.x[i], r.lo[i]}));
                    d.areas.push_back(std::move(outline));
                }
                break;
            case ArtistKind::picture:
            case ArtistKind::text:
                break;
        }
    }
    return d;
}

// Whether `p` lies inside the closed polygon `poly` (even-odd rule).
bool inside_polygon(const std::vector<Point>& poly, Point p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// Number of data vertices inside `r`, plus the number of lines and area outlines that cross it,
// plus the number of areas that hold it whole.
long legend_badness(const DataShapes& shapes, const Rect& r) {
    long bad = 0;
    auto count = [&](const std::vector<Point>& line, bool closed) {
        bool crosses = false;
        const std::size_t n = line.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (r.contains(line[i])) ++bad;
            if (crosses || (i == 0 && !closed) || n < 2) continue;
            Point a = line[i == 0 ? n - 1 : i - 1], b = line[i];
            // Segment against box: clip by Liang-Barsky.
            double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
            auto clip = [&](double p, double q) {
                if (p == 0) return q >= 0;
                double t = q / p;
                if (p < 0) {
                    if (t > t1) return false;
                    t0 = std::max(t0, t);
                } else {
                    if (t < t0) return false;
                    t1 = std::min(t1, t);
                }
                return true;
            };
            if (clip(-dx, a.x - r.x0) && clip(dx, r.x1 - a.x) && clip(-dy, a.y - r.y0) &&
                clip(dy, r.y1 - a.y))
                crosses = true;
        }
        if (crosses) ++bad;
    };
    for (const auto& line : shapes.lines) count(line, false);
    const Point centre{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    for (const auto& area : shapes.areas) {
        if (area.size() < 3) continue;
        count(area, true);
        if (inside_polygon(area, centre)) ++bad;
    }
    return bad;
}

struct LegendPlan {
    Rect frame;
    double size_pt = 0;  // the entries' font size
    double fs = 0, pad = 0, row_h = 0, spacing = 0;
    std::size_t columns = 1, rows = 0;
    std::vector<double> column_x;  // left end of each column's samples, from the frame's left
    FontSpec font;
    std::vector<std::vector<TextRun>> runs;
    std::vector<TextMetrics> metrics;
    bool outside = false;   // beside the axes
    bool covering = false;  // over data points or lines
};

// The legend's entries set at `size_pt` in `columns` columns, filled column by column; the
// frame's size only (it is placed at 0, 0).
LegendPlan size_legend(Ctx& c, const LegendState& st, double size_pt, std::size_t columns) {
    LegendPlan p;
    const std::size_t n = st.entries.size();
    p.size_pt = size_pt;
    p.fs = size_pt * c.u;
    p.font = font_of(TextStyle{st.style.family, size_pt}, c.u);
    for (const auto& e : st.entries) {
        p.runs.push_back(parse_math_text(e.text));
        p.metrics.push_back(c.r.measure_text(p.runs.back(), p.font));
    }
    p.pad = style::legend_border_pad * p.fs;
    for (const auto& m : p.metrics) p.row_h = std::max(p.row_h, m.height());
    p.spacing = style::legend_label_spacing * p.fs;
    p.columns = std::max<std::size_t>(1, std::min(columns, n));
    p.rows = (n + p.columns - 1) / p.columns;
    const double sample = (style::legend_handle_length + style::legend_handle_text_pad) * p.fs;
    double x = p.pad;
    for (std::size_t col = 0; col < p.columns; ++col) {
        double text_w = 0;
        for (std::size_t i = col * p.rows; i < std::min(n, (col + 1) * p.rows); ++i)
            text_w = std::max(text_w, p.metrics[i].width);
        if (col > 0) x += style::legend_column_spacing * p.fs;
        p.column_x.push_back(x);
        x += sample + text_w;
    }
    const double h = 2 * p.pad + p.row_h * static_cast<double>(p.rows) +
                     p.spacing * static_cast<double>(p.rows - 1);
    p.frame = Rect{0, 0, x + p.pad, h};
    return p;
}

double legend_gap(const LegendPlan& q) { return style::legend_border_axes_pad * q.fs; }

// The legend set to fit `room` (width and height for a legend of that plan, which depend on
// its font size through the gaps around it): at its own size when it fits, else in two
// columns if that fits, else in a font just small enough to fit.
template <class Room>
LegendPlan fitted_legend(Ctx& c, const LegendState& st, Room room) {
    auto fit = [&](const LegendPlan& q) {
        const auto [w, h] = room(q);
        return std::min(w / q.frame.width(), h / q.frame.height());
    };
    LegendPlan p = size_legend(c, st, st.style.size_pt, 1);
    if (fit(p) < 1 && st.entries.size() > 1 && room(p).first > 0 && room(p).second > 0) {
        LegendPlan two = size_legend(c, st, st.style.size_pt, 2);
        if (fit(two) > fit(p)) p = std::move(two);
        // Every length of the legend grows with its font size, so one step nearly fits;
        // a few more take care of rounding in the text measures.
        for (int step = 0; step < 8 && fit(p) < 1; ++step) {
            const double size = p.size_pt * std::max(fit(p), 0.01) * 0.995;
            if (!(size >= min_legend_font_size)) {
                p = size_legend(c, st, min_legend_font_size, p.columns);
                break;
            }
            p = size_legend(c, st, size, p.columns);
        }
    }
    return p;
}

// Size of the legend, and its place. Inside: the first of the usual ten places (upper right,
// upper left, lower left, lower right, right, centre left, centre right, lower centre, upper
// centre, centre) that covers the fewest data points and crosses the fewest lines; a legend
// that does not fit inside the axes (ten orbital columns beside a short DOS panel) is set in
// two columns if that fits, else in a font just small enough to fit, so that it never stands
// over the axes' labels. Outside: to the right of the box, its top level with the box's,
// fitted between the box and `room_right` (device units). `best` stands inside where it
// covers nothing, else outside.
std::optional<LegendPlan> plan_legend(Ctx& c, const Axes& ax, const Affine& data_to_dev,
                                      const Rect& box, double room_right) {
    if (!ax.legend_state() || ax.legend_state()->entries.empty()) return std::nullopt;
    const auto& st = *ax.legend_state();

    auto outside = [&] {
        LegendPlan p = fitted_legend(c, st, [&](const LegendPlan& q) {
            return std::make_pair(room_right - box.x1 - 2 * legend_gap(q), box.height());
        });
        const double x = box.x1 + legend_gap(p);
        p.frame = Rect{x, box.y0, x + p.frame.width(), box.y0 + p.frame.height()};
        p.outside = true;
        return p;
    };
    bool want_outside = st.location == LegendLocation::outside;
    if (st.location == LegendLocation::best && st.settled_outside)
        want_outside = *st.settled_outside;
    if (want_outside) return outside();

    LegendPlan p = fitted_legend(c, st, [&](const LegendPlan& q) {
        const double g = legend_gap(q);
        return std::make_pair(box.width() - 2 * g, box.height() - 2 * g);
    });
    const double w = p.frame.width(), h = p.frame.height();
    const double gap = legend_gap(p);

    double xl = box.x0 + gap, xr = box.x1 - gap - w, xc = (box.x0 + box.x1 - w) / 2;
    double yt = box.y0 + gap, yb = box.y1 - gap - h, yc = (box.y0 + box.y1 - h) / 2;
    Point cands[] = {{xr, yt}, {xl, yt}, {xl, yb}, {xr, yb}, {xr, yc},
                     {xl, yc}, {xr, yc}, {xc, yb}, {xc, yt}, {xc, yc}};
    const DataShapes shapes = data_shapes(ax, data_to_dev);
    Point best = cands[0];
    long best_bad = -1;
    for (Point q : cands) {
        long bad = legend_badness(shapes, Rect{q.x, q.y, q.x + w, q.y + h});
        if (best_bad < 0 || bad < best_bad) {
            best_bad = bad;
            best = q;
            if (bad == 0) break;
        }
    }
    if (best_bad > 0 && st.location == LegendLocation::best && !st.settled_outside)
        return outside();
    p.frame = Rect{best.x, best.y, best.x + w, best.y + h};
    p.covering = best_bad > 0;
    return p;
}

void draw_legend(Ctx& c, const Axes& ax, const Affine& data_to_dev, const Rect& box) {
    auto plan = plan_legend(c, ax, data_to_dev, box, c.r.width());
    if (!plan) return;
    const auto& st = *ax.legend_state();
    const LegendPlan& p = *plan;
    const Rect& frame = p.frame;
    double rad = style::legend_round * p.fs;
    double off = style::legend_shadow_offset * c.u;
    // Over data the face may let it show through; the shadow would then darken it, and is
    // left out.
    Color face = style::legend_face;
    if (p.covering) face.a = std::clamp(st.covering_alpha, 0.0, 1.0);
    if (face.a >= 1)
        c.r.fill_polygon(
            rounded_rect(Rect{frame.x0 + off, frame.y0 + off, frame.x1 + off, frame.y1 + off}, rad),
            style::legend_shadow);
    auto outline = rounded_rect(frame, rad);
    c.r.fill_polygon(outline, face);
    outline.push_back(outline.front());
    c.r.stroke_polyline(outline, StrokeStyle{style::legend_edge, 1.0 * c.u, false, true});
    for (std::size_t i = 0; i < st.entries.size(); ++i) {
        const auto& e = st.entries[i];
        const auto& m = p.metrics[i];
        const std::size_t col = i / p.rows, row = i % p.rows;
        const double y = frame.y0 + p.pad + static_cast<double>(row) * (p.row_h + p.spacing);
        double base = y + (p.row_h - m.height()) / 2 + m.ascent;
        double mid = base - (m.ink_ascent - m.ink_descent) / 2;
        double hx0 = frame.x0 + p.column_x[col], hx1 = hx0 + style::legend_handle_length * p.fs;
        if (e.kind == ArtistKind::fill || e.kind == ArtistKind::ribbons) {
            Point sq[4] = {{hx0, mid - 0.35 * p.fs},
                           {hx1, mid - 0.35 * p.fs},
                           {hx1, mid + 0.35 * p.fs},
                           {hx0, mid + 0.35 * p.fs}};
            c.r.fill_polygon(sq, e.color);
        } else {
            Point seg[2] = {{hx0, mid}, {hx1, mid}};
            c.r.stroke_polyline(seg, StrokeStyle{e.color, e.width_pt * c.u, false, true,
                                                 device_dashes(e.dashes, c.u)});
        }
        c.r.draw_text(p.runs[i], p.font, st.style.color, hx1 + style::legend_handle_text_pad * p.fs,
                      base, 0);
    }
}

void draw_axes(Ctx& c, const Axes& ax) {
    double W = c.r.width(), H = c.r.height();
    Rect box = ax.box_on(W, H);
    if (!(box.width() > 0 && box.height() > 0)) return;
    Affine t = ax.data_to_device(W, H);
    if (ax.background_on()) {
        Point bg[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
        c.r.fill_polygon(bg, Color{1, 1, 1, 1});
    }
    AxisLayout xl = layout_axis(ax, Axis::x, t, box, c.u);
    AxisLayout yl = layout_axis(ax, Axis::y, t, box, c.u);

    // Everything of the axes in stacking order; among equals, in order of drawing.
    struct Item {
        double z;
        int kind;  // 0 artist, 1 grid, 2 axis furniture, 3 frame, 4 legend
        const Artist* a;
    };
    std::vector<Item> items;
    for (const auto& a : ax.artists())
        if (a->visible) items.push_back({a->zorder, 0, a.get()});
    if (ax.grid_on()) items.push_back({zorder::grid, 1, nullptr});
    items.push_back({zorder::grid, 2, nullptr});
    if (ax.frame_on()) items.push_back({zorder::frame, 3, nullptr});
    if (ax.legend_state()) items.push_back({zorder::legend, 4, nullptr});
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& p, const Item& q) { return p.z < q.z; });
    for (const Item& it : items) {
        switch (it.kind) {
            case 0:
                draw_artist(c, *it.a, t, box);
                break;
            case 1:
                draw_grid(c, xl, yl, box);
                break;
            case 2:
                draw_axis_furniture(c, ax, xl, yl, box);
                break;
            case 3:
                draw_frame(c, box);
                break;
            case 4:
                draw_legend(c, ax, t, box);
                break;
        }
    }
}

}  // namespace

void draw_figure(const Figure& fig, Renderer& r) {
    Point page[4] = {{0, 0}, {r.width(), 0}, {r.width(), r.height()}, {0, r.height()}};
    r.fill_polygon(page, fig.background);
    Ctx c{r, r.units_per_point()};
    for (const auto& ax : fig.axes())
        if (ax->visible()) draw_axes(c, *ax);
}

namespace {

// Runs `f` with a renderer that measures texts as a drawing of `fig` at `dpi` would (it draws
// nowhere), and the page's width and height in its units.
template <class F>
void measuring(const Figure& fig, double dpi, F f) {
    if (dpi <= 0) dpi = fig.dpi();
    const double w = fig.width_in() * dpi, h = fig.height_in() * dpi;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    try {
        CairoRenderer r(cr, w, h, dpi / 72.0, true);
        Ctx c{r, r.units_per_point()};
        f(c, w, h);
    } catch (...) {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        throw;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

// The axes' cells shrink towards the left edge of the layout at most to this share of their
// width to make room for legends outside them; a legend that needs more is set smaller.
constexpr double min_room_share = 0.5;

}  // namespace

std::optional<LegendPlacement> legend_placement(const Figure& fig, const Axes& ax, double dpi) {
    std::optional<LegendPlacement> out;
    measuring(fig, dpi, [&](Ctx& c, double w, double h) {
        auto plan = plan_legend(c, ax, ax.data_to_device(w, h), ax.box_on(w, h), w);
        if (plan)
            out = LegendPlacement{plan->frame, plan->size_pt, static_cast<int>(plan->columns),
                                  plan->outside, plan->covering};
    });
    return out;
}

void fit_outside_legends(Figure& fig, double dpi) {
    for (const auto& ax : fig.axes()) {
        ax->move_cell(ax->layout_cell());
        ax->settle_legend(std::nullopt);
    }
    double left = 1;
    for (const auto& ax : fig.axes()) left = std::min(left, ax->layout_cell().x0);
    double share = 1;
    measuring(fig, dpi, [&](Ctx& c, double w, double h) {
        for (const auto& ax : fig.axes()) {
            const auto& st = ax->legend_state();
            if (!ax->visible() || !st || st->location == LegendLocation::inside) continue;
            const Rect box = ax->box_on(w, h);
            // Its own size, as if the page went on to the right.
            auto plan = plan_legend(c, *ax, ax->data_to_device(w, h), box,
                                    std::numeric_limits<double>::infinity());
            if (!plan) continue;
            if (st->location == LegendLocation::best) ax->settle_legend(plan->outside);
            if (!plan->outside) continue;
            // The legend, a gap before it and one after it up to the page's edge.
            const double need = (plan->frame.x1 + legend_gap(*plan) - box.x1) / w;
            const double right = ax->layout_cell().x1;
            if (right + need <= 1 || right <= left) continue;
            share = std::min(share, std::max(min_room_share, (1 - need - left) / (right - left)));
        }
    });
    if (share >= 1) return;
    for (const auto& ax : fig.axes()) {
        Rect cell = ax->layout_cell();
        cell.x0 = left + (cell.x0 - left) * share;
        cell.x1 = left + (cell.x1 - left) * share;
        ax->move_cell(cell);
    }
}

std::optional<Rect> legend_frame(const Figure& fig, const Axes& ax, double dpi) {
    auto placement = legend_placement(fig, ax, dpi);
    if (!placement) return std::nullopt;
    return placement->frame;
}

}  // namespace orvalis::figure
