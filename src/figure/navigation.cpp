/*
 * Moves the x and y ranges of axes in answer to pixel positions, and keeps a history of views to
 * step through. Navigation runs a drag in three steps: begin_drag notes the axes, the pixel and
 * the ranges, pan_to or zoom_to change the ranges, and end_drag records the result. A view holds
 * the ranges of all axes in figure order. pos_ marks the current entry of the history, and entry 0
 * is the view home returns to.
 */
#include "figure/navigation.hpp"

#include <algorithm>
#include <cmath>

#include "common/number_format.hpp"

namespace orvalis::figure {

namespace {

// Decimals that resolve about one pixel of an axis spanning `span` over `pixels`.
int decimals_for(double span, double pixels) {
    // A span of 10 over 500 pixels is 0.02 per pixel; -log10 of that is 1.7, rounded up to 2
    // decimals.
    double per_pixel = std::abs(span) / std::max(1.0, pixels);
    // Also catches NaN; the logarithm of zero would give no usable count.
    if (!(per_pixel > 0)) return 3;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(per_pixel))), 0, 8);
}

// A true minus sign, and none on a value that rounds to zero.
std::string number_text(double v, int decimals) {
    std::string s = fixed_decimals(v, decimals);
    if (s.rfind('-', 0) == 0) {
        // Nothing but zeros after the sign: "-0.00" becomes "0.00", while "-0.25" gets the true
        // minus.
        bool zero = s.find_first_not_of("-0.") == std::string::npos;
        s = zero ? s.substr(1) : "\u2212" + s.substr(1);
    }
    return s;
}

Affine pixels_of(const Figure& fig, const Axes& ax) {
    return ax.data_to_device(fig.pixel_width(), fig.pixel_height());
}

// The range from p to q in the direction of `old` (a turned range stays turned).
std::pair<double, double> ordered_like(std::pair<double, double> old, double p, double q) {
    double lo = std::min(p, q), hi = std::max(p, q);
    // With an old range of (5, 0), p = 1 and q = 3 give (3, 1).
    return old.first <= old.second ? std::make_pair(lo, hi) : std::make_pair(hi, lo);
}

// The y range of `ax` on every axes that shares it.
void carry_y(const Figure& fig, const Axes& ax) {
    const auto [lo, hi] = ax.ylim();
    // Sets the others directly and not through carry_y, so the change does not travel back.
    for (Axes* other : fig.y_shared_with(ax)) other->set_ylim(lo, hi);
}

}  // namespace

View view_of(const Figure& fig) {
    View v;
    for (const auto& ax : fig.axes()) v.push_back({ax->xlim(), ax->ylim()});
    return v;
}

void apply_view(Figure& fig, const View& view) {
    // Views are matched to axes by position alone, so one with another number of axes cannot be
    // applied. Shared y ranges need no carrying here, since the view holds each axes' own.
    if (view.size() != fig.axes().size()) return;
    for (std::size_t i = 0; i < view.size(); ++i) {
        Axes& ax = fig.axes(i);
        if (ax.xlim() != view[i].x) ax.set_xlim(view[i].x.first, view[i].x.second);
        if (ax.ylim() != view[i].y) ax.set_ylim(view[i].y.first, view[i].y.second);
    }
}

Axes* axes_at(const Figure& fig, Point pixel) {
    double w = fig.pixel_width(), h = fig.pixel_height();
    const auto& all = fig.axes();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {  // the uppermost first
        const Axes& ax = **it;
        // Passed over, so that an axes beneath can still be found.
        if (!ax.visible() || !ax.navigable()) continue;
        if (ax.box_on(w, h).contains(pixel)) return it->get();
    }
    return nullptr;
}

std::string coordinates_text(const Figure& fig, Point pixel) {
    const Axes* ax = axes_at(fig, pixel);
    if (!ax) return {};
    Point d = pixels_of(fig, *ax).inverted().apply(pixel);
    Rect b = ax->box_on(fig.pixel_width(), fig.pixel_height());
    auto [x0, x1] = ax->xlim();
    auto [y0, y1] = ax->ylim();
    return "x=" + number_text(d.x, decimals_for(x1 - x0, b.width())) +
           "  y=" + number_text(d.y, decimals_for(y1 - y0, b.height()));
}

void pan(const Figure& fig, Axes& ax, Point from, Point to) {
    Affine t = pixels_of(fig, ax);
    auto [x0, x1] = ax.xlim();
    auto [y0, y1] = ax.ylim();
    // The scale stays, so the shift in data units is the same everywhere in the box.
    if (t.a != 0) {
        // At 50 pixels per unit a drag of 100 pixels to the right gives dx = 2, and a range of 0
        // to 10 becomes -2 to 8: the content follows the pointer.
        double dx = (to.x - from.x) / t.a;
        ax.set_xlim(x0 - dx, x1 - dx);
    }
    if (t.d != 0) {
        // The sign of t.d carries over, so this holds whichever way y runs on the device.
        double dy = (to.y - from.y) / t.d;
        ax.set_ylim(y0 - dy, y1 - dy);
        carry_y(fig, ax);
    }
}

bool zoom_to_rectangle(const Figure& fig, Axes& ax, Point a, Point b) {
    Affine inv = pixels_of(fig, ax).inverted();
    // Both corners are mapped before any range is set, because setting one changes the map.
    Point p = inv.apply(a), q = inv.apply(b);
    // Each direction is judged alone: a wide, flat rectangle zooms x and leaves y as it was.
    bool zoom_x = std::abs(b.x - a.x) >= min_zoom_drag;
    bool zoom_y = std::abs(b.y - a.y) >= min_zoom_drag;
    if (zoom_x) {
        auto r = ordered_like(ax.xlim(), p.x, q.x);
        ax.set_xlim(r.first, r.second);
    }
    if (zoom_y) {
        auto r = ordered_like(ax.ylim(), p.y, q.y);
        ax.set_ylim(r.first, r.second);
        carry_y(fig, ax);
    }
    return zoom_x || zoom_y;
}

void Navigation::set_figure(std::shared_ptr<Figure> fig) {
    figure_ = std::move(fig);
    // Old views and the drag belong to the former figure; the drag even points to one of its axes.
    views_.clear();
    pos_ = 0;
    drag_.reset();
    if (figure_) views_.push_back(view_of(*figure_));
}

bool Navigation::home() {
    if (!figure_ || views_.empty()) return false;
    // Later views stay in the list until push_view cuts them off.
    pos_ = 0;
    apply_view(*figure_, views_[pos_]);
    return true;
}

bool Navigation::back() {
    if (!figure_ || !can_back()) return false;
    --pos_;
    apply_view(*figure_, views_[pos_]);
    return true;
}

bool Navigation::forward() {
    if (!figure_ || !can_forward()) return false;
    ++pos_;
    apply_view(*figure_, views_[pos_]);
    return true;
}

bool Navigation::push_view() {
    if (!figure_) return false;
    View v = view_of(*figure_);
    // A drag that changed nothing adds no entry.
    if (!views_.empty() && views_[pos_] == v) return false;
    // Drops the views ahead of the current one: with three views and pos_ 0, a new view leaves
    // two.
    views_.resize(views_.empty() ? 0 : pos_ + 1);
    views_.push_back(std::move(v));
    pos_ = views_.size() - 1;
    return true;
}

bool Navigation::begin_drag(Point pixel) {
    drag_.reset();
    Axes* ax = axes_at(pixel);
    if (!ax) return false;
    drag_ = Drag{ax, pixel, {ax->xlim(), ax->ylim()}};
    return true;
}

void Navigation::pan_to(Point pixel) {
    if (!figure_ || !drag_) return;
    Axes& ax = *drag_->axes;
    // Goes back to the ranges at the start of the drag, then applies the whole shift from there.
    // Repeated calls thus do not add up, and returning to the start pixel restores the starting
    // ranges.
    ax.set_xlim(drag_->ranges.x.first, drag_->ranges.x.second);
    ax.set_ylim(drag_->ranges.y.first, drag_->ranges.y.second);
    pan(*figure_, ax, drag_->start, pixel);
}

bool Navigation::zoom_to(Point pixel) {
    if (!figure_ || !drag_) return false;
    return zoom_to_rectangle(*figure_, *drag_->axes, drag_->start, pixel);
}

bool Navigation::end_drag() {
    drag_.reset();
    return push_view();
}

Axes* Navigation::axes_at(Point pixel) const {
    // The qualified name picks the free function; the bare one would find this member.
    return figure_ ? figure::axes_at(*figure_, pixel) : nullptr;
}

std::string Navigation::coordinates_at(Point pixel) const {
    return figure_ ? coordinates_text(*figure_, pixel) : std::string();
}

}  // namespace orvalis::figure
