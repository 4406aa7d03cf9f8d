#pragma once
// Navigating the view of a figure on screen, without any window toolkit: the history of views
// (home, back, forward), panning an axes by a drag, zooming it to a dragged rectangle, the axes
// under the pointer and the data coordinates there. Positions are figure pixels at the figure's
// dpi, from its top-left corner, as render_image draws the figure.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figure/figure.hpp"

namespace orvalis::figure {

// The ranges of one axes.
struct AxesRanges {
    std::pair<double, double> x, y;
    bool operator==(const AxesRanges&) const = default;
};

// The ranges of every axes of a figure, in the order the axes were added.
using View = std::vector<AxesRanges>;
View view_of(const Figure& fig);
// Sets the ranges of every axes to those of `view`; a view of another number of axes is left
// unapplied.
void apply_view(Figure& fig, const View& view);

// A drag shorter than this along one direction, in pixels, does not zoom that direction.
inline constexpr double min_zoom_drag = 5.0;

// The uppermost visible axes that pan and zoom may move (Axes::navigable) whose box holds
// `pixel`; null where there is none.
Axes* axes_at(const Figure& fig, Point pixel);

// "x=0.523  y=−1.25": the data coordinates of `pixel` on the axes under it, each with the
// decimals that resolve about one pixel of its axis and a true minus sign; empty where no
// axes is.
std::string coordinates_text(const Figure& fig, Point pixel);

// Moves the ranges of `ax` (an axes of `fig`) so that the data point under the pixel `from`
// comes under the pixel `to`. The axes sharing its y range (Figure::share_y) take its new y
// range.
void pan(const Figure& fig, Axes& ax, Point from, Point to);

// Zooms `ax` (an axes of `fig`) to the rectangle with the corner pixels `a` and `b`. A
// direction along which the rectangle is narrower than min_zoom_drag keeps its range, and a
// turned range stays turned; the axes sharing its y range take a new y range with it. Returns
// whether a range was set.
bool zoom_to_rectangle(const Figure& fig, Axes& ax, Point a, Point b);

// The view history of one figure and the drag in progress on it.
class Navigation {
  public:
    // Starts a new history for `fig` (null: no figure) with its present view as home.
    void set_figure(std::shared_ptr<Figure> fig);
    const std::shared_ptr<Figure>& figure() const { return figure_; }

    // History. home, back and forward return whether they set the ranges, so that the
    // figure is to be drawn again.
    bool can_back() const { return pos_ > 0; }
    bool can_forward() const { return pos_ + 1 < views_.size(); }
    bool home();
    bool back();
    bool forward();
    // Records the present view after the current one, dropping the views ahead of it, unless
    // it equals the current one. Returns whether it recorded.
    bool push_view();

    // A drag starts on the axes under `pixel`, remembering its ranges; false where there is
    // none.
    bool begin_drag(Point pixel);
    bool dragging() const { return drag_.has_value(); }
    Axes* drag_axes() const { return drag_ ? drag_->axes : nullptr; }
    Point drag_start() const { return drag_ ? drag_->start : Point{}; }
    // Pan: the ranges at the start of the drag, moved along with it from its start to `pixel`.
    void pan_to(Point pixel);
    // Zoom: to the rectangle from the start of the drag to `pixel`; whether a range was set.
    bool zoom_to(Point pixel);
    // Ends the drag and records the view it left (push_view); returns whether it recorded.
    bool end_drag();
    void cancel_drag() { drag_.reset(); }

    Axes* axes_at(Point pixel) const;
    std::string coordinates_at(Point pixel) const;

  private:
    struct Drag {
        Axes* axes;
        Point start;
        AxesRanges ranges;  // at the start
    };
    std::shared_ptr<Figure> figure_;
    std::vector<View> views_;
    std::size_t pos_ = 0;
    std::optional<Drag> drag_;
};

}  // namespace orvalis::figure
