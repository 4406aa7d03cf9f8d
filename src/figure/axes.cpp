/*
 * Keeps the artists of one axes with its limits, ticks, labels and legend, and works out the
 * geometry for drawing them. The methods that add an artist append it to artists_ and return a
 * reference, through which the caller can still change it. Limits that were not set are computed
 * from the artists at each call, so the box, the data-to-device mapping and the ticks follow later
 * additions. The legend instead copies labels and colours when legend() is called, so it has to
 * come after the artists it should show.
 */
#include "figure/axes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/error.hpp"
#include "figure/ticks.hpp"

namespace orvalis::figure {

namespace {

// Share of the data span added at each end of an automatic range: data from 0 to 10 gives -0.5 to
// 10.5.
constexpr double auto_margin = 0.05;

// A running range that starts inverted, so the first finite value sets both ends and lo > hi means
// that none came. Infinite values and NaN are passed over, as one of them would spoil the whole
// range.
struct Extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

}  // namespace

Axes::Axes(Rect cell, std::shared_ptr<const DefaultFont> font)
    : cell_(cell), layout_cell_(cell), font_(std::move(font)) {
    // default_font() reads font_, which the initialiser list has already set by now.
    TextStyle tick = TextStyle{}.resolved(default_font());
    x_.tick_style = tick;
    y_.tick_style = tick;
}

const DefaultFont& Axes::default_font() const {
    // One fallback shared by all axes without a font of their own; being static, it outlives the
    // returned reference.
    static const DefaultFont engine_default;
    return font_ ? *font_ : engine_default;
}

// The cell is given in fractions of the figure with y upwards, so its upper edge becomes the
// smaller device y: a cell from y 0.2 to 0.9 on a height of 100 gives 10 to 80. With equal aspect
// the box then shrinks inside the cell until one data unit is equally long on both axes.
Rect Axes::box_on(double width, double height) const {
    // Device space: y downwards.
    Rect b{cell_.x0 * width, (1 - cell_.y1) * height, cell_.x1 * width, (1 - cell_.y0) * height};
    if (!aspect_equal_) return b;
    auto [x0, x1] = xlim();
    auto [y0, y1] = ylim();
    double dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    // Written as a negation so that NaN spans also leave the box as it is, as do zero spans, which
    // would make the ratio useless.
    if (!(dx > 0 && dy > 0)) return b;
    double want = dy / dx;  // height / width of the box
    double w = b.width(), h = b.height();
    // Only the side that is too long is cut, about its centre, so the box never leaves the cell.
    // With equal data spans a box 200 wide and 100 high has h / w = 0.5 against want = 1, and its
    // width becomes 100.
    if (h / w > want) {
        double nh = w * want;
        double cy = (b.y0 + b.y1) / 2;
        b.y0 = cy - nh / 2;
        b.y1 = cy + nh / 2;
    } else {
        double nw = h / want;
        double cx = (b.x0 + b.x1) / 2;
        b.x0 = cx - nw / 2;
        b.x1 = cx + nw / 2;
    }
    return b;
}

std::pair<double, double> Axes::auto_lim(Axis a) const {
    Extent e;
    // Stays true while there are only pictures and texts; an artist of another kind clears it,
    // even one without points, and the range then gets margins.
    bool picture_only = true;
    Extent pic;
    auto add_point = [&](double x, double y) { e.add(a == Axis::x ? x : y); };
    for (const auto& art : artists_) {
        switch (art->kind) {
            case ArtistKind::line: {
                auto& l = static_cast<const Line&>(*art);
                // The caller can change x and y separately through the reference plot() returned,
                // so only indices present in both are read.
                for (std::size_t i = 0; i < std::min(l.x.size(), l.y.size()); ++i)
                    add_point(l.x[i], l.y[i]);
                picture_only = false;
                break;
            }
            case ArtistKind::fill: {
                auto& f = static_cast<const Fill&>(*art);
                for (std::size_t i = 0; i < std::min(f.x.size(), f.y.size()); ++i) {
                    add_point(f.x[i], f.y[i]);
                    // The base counts towards the range so that the whole area is in view: a curve
                    // between 2 and 5 over base 0 needs 0 to 5 before margins.
                    if (f.base_is_x)
                        add_point(f.base, f.y[i]);
                    else
                        add_point(f.x[i], f.base);
                }
                picture_only = false;
                break;
            }
            case ArtistKind::line_collection: {
                auto& c = static_cast<const LineCollection&>(*art);
                for (std::size_t i = 0; i < c.starts.size(); ++i) {
                    add_point(c.starts[i].x, c.starts[i].y);
                    add_point(c.ends[i].x, c.ends[i].y);
                }
                picture_only = false;
                break;
            }
            case ArtistKind::ribbons: {
                for (const Ribbon& r : static_cast<const Ribbons&>(*art).ribbons)
                    for (std::size_t i = 0; i < std::min({r.x.size(), r.lo.size(), r.hi.size()});
                         ++i) {
                        add_point(r.x[i], r.lo[i]);
                        add_point(r.x[i], r.hi[i]);
                    }
                picture_only = false;
                break;
            }
            case ArtistKind::picture: {
                auto& p = static_cast<const Picture&>(*art);
                if (!p.image) break;
                double w = p.image->width, h = p.image->height;
                // Pixel centres lie on whole numbers, so the outer edges are half a pixel further
                // out: a width of 4 spans -0.5 to 3.5. Two opposite corners are enough for the
                // range.
                for (Point c : {Point{-0.5, -0.5}, Point{w - 0.5, h - 0.5}}) {
                    pic.add(a == Axis::x ? c.x : c.y);
                    e.add(a == Axis::x ? c.x : c.y);
                }
                break;
            }
            case ArtistKind::text:
                break;  // texts do not widen the ranges
        }
    }
    if (e.empty()) return {0.0, 1.0};
    if (picture_only && !pic.empty()) {
        // Pictures fill the box exactly; rows run downwards, so the y range is turned.
        if (a == Axis::y) return {pic.hi, pic.lo};
        return {pic.lo, pic.hi};
    }
    double span = e.hi - e.lo;
    // A single value has no span to take a margin from, so it is widened by a twentieth of itself:
    // 4 gives 3.8 to 4.2, and 0 gives -0.05 to 0.05.
    if (span == 0) {
        double d = e.lo == 0 ? 0.05 : std::abs(e.lo) * 0.05;
        return {e.lo - d, e.hi + d};
    }
    return {e.lo - auto_margin * span, e.hi + auto_margin * span};
}

// Widens limits that are equal or nearly so, to keep later divisions by their difference usable:
// (2, 2) becomes (1.9, 2.1). The direction is kept, so (3, 1) comes back as (3, 1). If either
// limit is not finite, both are replaced.
std::pair<double, double> Axes::nonsingular(double lo, double hi) {
    constexpr double expander = 0.05;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {-expander, expander};
    bool turned = hi < lo;
    double a = std::min(lo, hi), b = std::max(lo, hi);
    double scale = std::max(std::abs(a), std::abs(b));
    // The first test is relative to the larger magnitude: around 1e6 a span up to 1e-6 counts as
    // none. The second catches spans so tiny that dividing by them could overflow.
    if (b - a <= scale * 1e-12 || b - a < std::numeric_limits<double>::min() * 1e6) {
        if (scale < 1e-300) {
            a = -expander;
            b = expander;
        } else {
            a -= expander * std::abs(a);
            b += expander * std::abs(b);
        }
    }
    return turned ? std::make_pair(b, a) : std::make_pair(a, b);
}

// Limits that were set are returned as they stand, without margins; otherwise each call goes
// through the points of the artists again.
std::pair<double, double> Axes::xlim() const { return xlim_ ? *xlim_ : auto_lim(Axis::x); }
std::pair<double, double> Axes::ylim() const { return ylim_ ? *ylim_ : auto_lim(Axis::y); }

Affine Axes::data_to_device(double width, double height) const {
    Rect b = box_on(width, height);
    auto [x0, x1] = xlim();
    auto [y0, y1] = ylim();
    // Equal limits give scale 0 instead of a division by zero, which puts every point on the box's
    // left edge or, for y, its bottom edge.
    double sx = (x1 != x0) ? b.width() / (x1 - x0) : 0;
    double sy = (y1 != y0) ? -b.height() / (y1 - y0) : 0;
    // The offsets send x0 to the left edge and y0 to the bottom edge (b.y1, as device y runs
    // down). Turned limits only change the sign of a scale, so the same formula mirrors the axis.
    return Affine{sx, 0, 0, sy, b.x0 - sx * x0, b.y1 - sy * y0};
}

Line& Axes::plot(std::vector<double> x, std::vector<double> y, const LineOptions& opt) {
    if (x.size() != y.size()) throw Error("line: x and y differ in length");
    auto l = std::make_unique<Line>();
    l->x = std::move(x);
    l->y = std::move(y);
    l->color = opt.color;
    l->width_pt = opt.width_pt;
    l->label = opt.label;
    l->dashes = opt.dashes;
    // Taken before the move: the pointer changes owner but the object stays where it is, so the
    // reference also survives the growth of artists_.
    Line& ref = *l;
    artists_.push_back(std::move(l));
    return ref;
}

Fill& Axes::fill_between(std::vector<double> x, std::vector<double> y, double base, Color face,
                         std::optional<Color> edge) {
    return add_fill(std::move(x), std::move(y), base, false, face, edge);
}

Fill& Axes::fill_betweenx(std::vector<double> y, std::vector<double> x, double base, Color face,
                          std::optional<Color> edge) {
    // The arguments arrive as y, x but are handed on as x, y; `true` marks base as an x value.
    return add_fill(std::move(x), std::move(y), base, true, face, edge);
}

Fill& Axes::add_fill(std::vector<double> x, std::vector<double> y, double base, bool base_is_x,
                     Color face, std::optional<Color> edge) {
    if (x.size() != y.size()) throw Error("filled area: x and y differ in length");
    auto f = std::make_unique<Fill>();
    f->x = std::move(x);
    f->y = std::move(y);
    f->base = base;
    f->base_is_x = base_is_x;
    f->face = face;
    if (edge) {
        f->outlined = true;
        f->edge = *edge;
    }
    Fill& ref = *f;
    artists_.push_back(std::move(f));
    return ref;
}

LineCollection& Axes::add_line_collection(std::vector<Point> starts, std::vector<Point> ends,
                                          std::vector<Color> colors, double width_pt) {
    if (starts.size() != ends.size()) throw Error("line collection: unequal segment ends");
    // Lets through one colour per segment, a single colour for all, or none.
    if (colors.size() != starts.size() && colors.size() > 1)
        throw Error("line collection: one colour per segment needed");
    auto c = std::make_unique<LineCollection>();
    c->starts = std::move(starts);
    c->ends = std::move(ends);
    c->colors = std::move(colors);
    c->width_pt = width_pt;
    LineCollection& ref = *c;
    artists_.push_back(std::move(c));
    return ref;
}

RibbonHeights ribbon_heights(const Ribbon& r) {
    const std::size_t n = std::min({r.x.size(), r.lo.size(), r.hi.size()});
    // Two running extremes per edge; a comparison with a value that is not a number is false,
    // so such values are passed over.
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Both edges count for both extremes, since nothing makes lo stay below hi: lo {1, 5} with hi
    // {3, 2} gives 1 and 5.
    double lo_a = inf, lo_b = inf, hi_a = -inf, hi_b = -inf;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = r.lo[i], b = r.hi[i];
        lo_a = a < lo_a ? a : lo_a;
        lo_b = b < lo_b ? b : lo_b;
        hi_a = a > hi_a ? a : hi_a;
        hi_b = b > hi_b ? b : hi_b;
    }
    return {std::min(lo_a, lo_b), std::max(hi_a, hi_b)};
}

Ribbons& Axes::add_ribbons(std::vector<Ribbon> ribbons, Color face, std::string label) {
    for (const Ribbon& r : ribbons)
        if (r.lo.size() != r.x.size() || r.hi.size() != r.x.size())
            throw Error("ribbon: x, lower and upper edge differ in length");
    auto a = std::make_unique<Ribbons>();
    a->ribbons = std::move(ribbons);
    // Runs over a->ribbons because the parameter has been moved from. heights[i] belongs to
    // ribbons[i], so the order must match.
    for (const Ribbon& r : a->ribbons) a->heights.push_back(ribbon_heights(r));
    a->face = face;
    a->label = std::move(label);
    Ribbons& ref = *a;
    artists_.push_back(std::move(a));
    return ref;
}

Picture& Axes::show_picture(std::shared_ptr<const RasterImage> image) {
    auto p = std::make_unique<Picture>();
    p->image = std::move(image);
    Picture& ref = *p;
    artists_.push_back(std::move(p));
    // Applies to the whole axes, not just this picture: box_on now gives pixels equal width and
    // height.
    aspect_equal_ = true;
    return ref;
}

Text& Axes::text(double x, double y, std::string text, const TextStyle& style) {
    auto t = std::make_unique<Text>();
    t->x = x;
    t->y = y;
    t->text = std::move(text);
    t->style = style.resolved(default_font());
    Text& ref = *t;
    artists_.push_back(std::move(t));
    return ref;
}

void Axes::set_xlabel(std::string text, const TextStyle& style) {
    x_.label = std::make_pair(std::move(text), style.resolved(default_font()));
}
void Axes::set_ylabel(std::string text, const TextStyle& style) {
    y_.label = std::make_pair(std::move(text), style.resolved(default_font()));
}

void Axes::set_ticks(Axis a, std::vector<double> positions) {
    axis_mut(a).fixed_ticks = std::move(positions);
    // Labels belong to positions by index, so old ones would not fit the new positions; without
    // them the numbers themselves are formatted.
    axis_mut(a).fixed_labels.reset();
}

void Axes::set_ticks(Axis a, std::vector<double> positions, std::vector<std::string> labels) {
    if (labels.size() != positions.size())
        throw Error("ticks: " + std::to_string(labels.size()) + " labels for " +
                    std::to_string(positions.size()) + " positions");
    axis_mut(a).fixed_ticks = std::move(positions);
    axis_mut(a).fixed_labels = std::move(labels);
}

void Axes::set_tick_label_size(Axis a, double size_pt) { axis_mut(a).tick_style.size_pt = size_pt; }
void Axes::set_tick_labels_visible(Axis a, bool on) { axis_mut(a).tick_labels_visible = on; }
void Axes::set_ticks_visible(Axis a, bool on) { axis_mut(a).ticks_visible = on; }

std::vector<double> Axes::tick_positions(Axis a, double length_pt) const {
    auto [lo, hi] = lim(a);
    double vmin = std::min(lo, hi), vmax = std::max(lo, hi);
    // Keeps a fixed tick that rounding has pushed just past a limit; for a range of 0 to 10 the
    // allowance is 1e-9.
    double tol = (vmax - vmin) * 1e-10;
    const AxisState& s = axis(a);
    if (s.fixed_ticks) {
        std::vector<double> in;
        for (double t : *s.fixed_ticks)
            if (t >= vmin - tol && t <= vmax + tol) in.push_back(t);
        return in;
    }
    // The axis length and label size matter only here, for automatic ticks; fixed ticks are not
    // thinned out.
    int n = tick_intervals_for(length_pt, s.tick_style.size_pt, a == Axis::x);
    return nice_ticks(vmin, vmax, n);
}

std::vector<std::string> Axes::tick_labels(Axis a, const std::vector<double>& positions) const {
    const AxisState& s = axis(a);
    if (s.fixed_labels && s.fixed_ticks) {
        std::vector<std::string> out;
        for (double p : positions) {
            // Exact comparison works because tick_positions hands out fixed ticks unchanged. A
            // position that is not among them gets the index past the end and so an empty label.
            auto it = std::find(s.fixed_ticks->begin(), s.fixed_ticks->end(), p);
            std::size_t i = static_cast<std::size_t>(it - s.fixed_ticks->begin());
            out.push_back(i < s.fixed_labels->size() ? (*s.fixed_labels)[i] : std::string());
        }
        return out;
    }
    return format_tick_labels(positions, tick_exponent(a, positions));
}

int Axes::tick_exponent(Axis a, const std::vector<double>& positions) const {
    const AxisState& s = axis(a);
    // Labels given by the caller are shown as they stand, so no power of ten may be split off.
    if (s.fixed_labels && s.fixed_ticks) return 0;
    // The qualification is needed: inside the class the plain name finds this member, not the free
    // function.
    return figure::tick_exponent(positions);
}

// Artists, limits, fixed ticks and the legend are left alone. An axis label set after this call is
// stored again.
void Axes::set_axis_off() {
    frame_ = false;
    background_ = false;
    navigable_ = false;
    x_.ticks_visible = y_.ticks_visible = false;
    x_.tick_labels_visible = y_.tick_labels_visible = false;
    x_.label.reset();
    y_.label.reset();
}

// Builds the entries in the order in which the artists were added, skipping those without a label,
// and replaces any earlier legend.
void Axes::legend(const LegendOptions& opt) {
    LegendState st;
    st.style = TextStyle{opt.family, opt.font_size_pt}.resolved(default_font());
    st.location = opt.location;
    st.covering_alpha = opt.covering_alpha;
    for (const auto& a : artists_) {
        if (a->label.empty()) continue;
        // Starts with the default colour and line width, which stay for kinds without a branch
        // below, such as a labelled picture.
        LegendState::Entry e{a->label, a->kind, Color{}, default_line_width};
        if (a->kind == ArtistKind::line) {
            auto& l = static_cast<const Line&>(*a);
            e.color = l.color;
            e.width_pt = l.width_pt;
            e.dashes = l.dashes;
        } else if (a->kind == ArtistKind::fill) {
            e.color = static_cast<const Fill&>(*a).face;
        } else if (a->kind == ArtistKind::ribbons) {
            e.color = static_cast<const Ribbons&>(*a).face;
        } else if (a->kind == ArtistKind::line_collection) {
            auto& c = static_cast<const LineCollection&>(*a);
            // One entry can show one colour, so the first segment stands for the collection;
            // without colours the default remains.
            if (!c.colors.empty()) e.color = c.colors.front();
            e.width_pt = c.width_pt;
            e.dashes = c.dashes;
        }
        st.entries.push_back(e);
    }
    legend_ = std::move(st);
}

}  // namespace orvalis::figure
