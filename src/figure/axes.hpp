#pragma once
// One axes of a figure: a box in a grid cell, data ranges, ticks, labels, grid lines,
// frame, background, the drawn artists and an optional legend.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figure/artists.hpp"
#include "figure/geometry.hpp"
#include "figure/text_style.hpp"

namespace orvalis::figure {

enum class Axis { x, y };

struct LineOptions {
    Color color{0, 0, 0, 1};
    double width_pt = default_line_width;
    std::string label;             // legend entry
    std::vector<double> dashes{};  // dash pattern in points (Line::dashes); empty: solid
};

// Where a legend stands.
enum class LegendLocation {
    inside,   // inside the axes, where it covers the fewest data points, even if some
    best,     // inside where it covers no data; outside when no such place is free
    outside,  // beside the axes, to the right of its box, top edges level
};

struct LegendOptions {
    double font_size_pt = 0;  // 0: the figure's default size at creation
    std::string family;       // empty: the figure's default family at creation
    LegendLocation location = LegendLocation::inside;
    // Opacity of the frame's face where the legend stands over data (inside, by choice): the
    // data show through. A legend over no data keeps an opaque face with its drop shadow.
    double covering_alpha = 1;
};

// Where the frame, tick marks and labels of one direction sit, resolved for drawing.
struct AxisState {
    std::optional<std::vector<double>> fixed_ticks;
    std::optional<std::vector<std::string>> fixed_labels;
    TextStyle tick_style;  // resolved against the figure's font at creation of the axes
    bool tick_labels_visible = true;
    bool ticks_visible = true;
    std::optional<std::pair<std::string, TextStyle>> label;  // axis label and its style
};

struct LegendState {
    TextStyle style;
    LegendLocation location = LegendLocation::inside;
    // For `best`, once the figure was laid out for it (fit_outside_legends): whether it
    // stands outside. Unset: decided when drawn.
    std::optional<bool> settled_outside;
    double covering_alpha = 1;
    struct Entry {
        std::string text;
        ArtistKind kind;
        Color color;
        double width_pt;
        std::vector<double> dashes{};  // the line's dash pattern, shown in its sample
    };
    std::vector<Entry> entries;
};

class Axes {
  public:
    // `cell` in figure fractions (from the lower-left corner). Texts that name no family or
    // size take them from `font` (the figure's default font) when they are created; without
    // one, from DefaultFont{}.
    explicit Axes(Rect cell, std::shared_ptr<const DefaultFont> font = nullptr);

    Rect cell() const { return cell_; }
    const DefaultFont& default_font() const;
    void set_cell(Rect cell) { cell_ = layout_cell_ = cell; }
    // The cell as laid out, before room was made beside the figure's axes for a legend
    // outside them (fit_outside_legends); cell() is where the axes stands now.
    Rect layout_cell() const { return layout_cell_; }
    void move_cell(Rect cell) { cell_ = cell; }

    // The box on an output of `width` x `height` device units (y downwards), after keeping
    // the data aspect of pictures by shrinking the cell's box about its centre.
    Rect box_on(double width, double height) const;

    // Ranges. Until set, a range covers the data with a margin of 5 % at each end (pictures
    // exactly); with no data it is 0 to 1. lo > hi turns the direction. A range of no width
    // (min. Energy equal to max. Energy) is widened by 5 % of its value (0.05 about zero), and
    // one with an end that is not finite becomes -0.05 to 0.05, so the axes can still be drawn.
    void set_xlim(double lo, double hi) { xlim_ = nonsingular(lo, hi); }
    void set_ylim(double lo, double hi) { ylim_ = nonsingular(lo, hi); }
    static std::pair<double, double> nonsingular(double lo, double hi);
    void set_lim(Axis a, double lo, double hi) {
        a == Axis::x ? set_xlim(lo, hi) : set_ylim(lo, hi);
    }
    std::pair<double, double> xlim() const;
    std::pair<double, double> ylim() const;
    std::pair<double, double> lim(Axis a) const { return a == Axis::x ? xlim() : ylim(); }
    bool has_xlim() const { return xlim_.has_value(); }
    bool has_ylim() const { return ylim_.has_value(); }

    // Data -> device units for an output of `width` x `height`, and back.
    Affine data_to_device(double width, double height) const;

    // Artists. References stay valid for the life of the axes.
    Line& plot(std::vector<double> x, std::vector<double> y, const LineOptions& opt = {});
    // The area between the curve through (x[i], y[i]) and the line y = base.
    Fill& fill_between(std::vector<double> x, std::vector<double> y, double base, Color face,
                       std::optional<Color> edge = std::nullopt);
    // The area between the curve through (x[i], y[i]) and the line x = base, for curves that
    // run along y (a DOS beside its energies); the points are given y first.
    Fill& fill_betweenx(std::vector<double> y, std::vector<double> x, double base, Color face,
                        std::optional<Color> edge = std::nullopt);
    LineCollection& add_line_collection(std::vector<Point> starts, std::vector<Point> ends,
                                        std::vector<Color> colors,
                                        double width_pt = default_line_width);
    // Ribbons filled as one shape in `face` (artists.hpp); `label` names them in the legend.
    Ribbons& add_ribbons(std::vector<Ribbon> ribbons, Color face, std::string label = {});
    // Shows the picture with square pixels; the box keeps the picture's proportions.
    Picture& show_picture(std::shared_ptr<const RasterImage> image);
    Text& text(double x, double y, std::string text, const TextStyle& style = {});

    const std::vector<std::unique_ptr<Artist>>& artists() const { return artists_; }

    // Labels of the axes.
    void set_xlabel(std::string text, const TextStyle& style = {});
    void set_ylabel(std::string text, const TextStyle& style = {});
    void set_label(Axis a, std::string text, const TextStyle& style = {}) {
        a == Axis::x ? set_xlabel(std::move(text), style) : set_ylabel(std::move(text), style);
    }

    // Ticks. Custom positions (and texts: as many as positions) replace the automatic ones.
    void set_ticks(Axis a, std::vector<double> positions);
    void set_ticks(Axis a, std::vector<double> positions, std::vector<std::string> labels);
    void set_tick_label_size(Axis a, double size_pt);
    // Blanks the tick labels; the tick marks stay.
    void set_tick_labels_visible(Axis a, bool on);
    void set_ticks_visible(Axis a, bool on);
    // Tick positions in view (automatic or custom) for a box of `length_pt` points.
    std::vector<double> tick_positions(Axis a, double length_pt) const;
    // Texts of the tick labels at `positions`; numbers very small or large are written in units
    // of 10^tick_exponent (0 for custom texts).
    std::vector<std::string> tick_labels(Axis a, const std::vector<double>& positions) const;
    int tick_exponent(Axis a, const std::vector<double>& positions) const;
    const AxisState& axis(Axis a) const { return a == Axis::x ? x_ : y_; }

    void grid(bool on) { grid_ = on; }
    bool grid_on() const { return grid_; }
    void set_frame_on(bool on) { frame_ = on; }
    bool frame_on() const { return frame_; }
    void set_background_on(bool on) { background_ = on; }
    bool background_on() const { return background_; }
    // No frame, no ticks, no tick labels, no background; not touched by pan and zoom.
    void set_axis_off();
    bool navigable() const { return navigable_; }
    void set_navigable(bool on) { navigable_ = on; }
    void set_visible(bool on) { visible_ = on; }
    bool visible() const { return visible_; }
    // Data units equal on screen both ways (set by show_picture).
    void set_aspect_equal(bool on) { aspect_equal_ = on; }
    bool aspect_equal() const { return aspect_equal_; }

    // A legend of every labelled artist drawn so far, in order of drawing, in a rounded box
    // with a drop shadow, placed as opt.location says: inside the axes (one of ten places:
    // the corners, the middles of the sides and the centre, the first that covers fewest data
    // points and lines), or outside it to the right. A legend that would not fit where it
    // stands is set in two columns when that fits, else in a smaller font that fits. Artists
    // with a label and no points serve as entries only.
    void legend(const LegendOptions& opt = {});
    const std::optional<LegendState>& legend_state() const { return legend_; }
    // Fixes where a `best` legend stands (true: outside), or leaves it to be decided when drawn.
    void settle_legend(std::optional<bool> outside) {
        if (legend_) legend_->settled_outside = outside;
    }

  private:
    std::pair<double, double> auto_lim(Axis a) const;
    Fill& add_fill(std::vector<double> x, std::vector<double> y, double base, bool base_is_x,
                   Color face, std::optional<Color> edge);
    AxisState& axis_mut(Axis a) { return a == Axis::x ? x_ : y_; }

    Rect cell_, layout_cell_;
    std::shared_ptr<const DefaultFont> font_;
    std::optional<std::pair<double, double>> xlim_, ylim_;
    std::vector<std::unique_ptr<Artist>> artists_;
    AxisState x_, y_;
    std::optional<LegendState> legend_;
    bool grid_ = false;
    bool frame_ = true;
    bool background_ = true;
    bool navigable_ = true;
    bool visible_ = true;
    bool aspect_equal_ = false;
};

}  // namespace orvalis::figure
