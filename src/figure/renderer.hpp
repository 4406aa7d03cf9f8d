#pragma once
// The drawing surface the figure is drawn on: device units with y downwards (pixels for
// raster outputs, points for vector outputs). One implementation, on cairo and pango.
#include <span>
#include <string>
#include <vector>

#include "figure/color.hpp"
#include "figure/geometry.hpp"
#include "figure/math_text.hpp"
#include "figure/raster_image.hpp"
#include "figure/ribbon_coverage.hpp"

namespace orvalis::figure {

struct StrokeStyle {
    Color color{0, 0, 0, 1};
    double width = 1;   // device units
    bool snap = false;  // raster outputs: put axis-parallel lines on pixel centres
    bool round_join = true;
    // Dash pattern in device units (drawn, left out, ...); empty for a solid line. The
    // pattern starts dash_offset units into itself at the first point.
    std::vector<double> dashes{};
    double dash_offset = 0;
};

struct FontSpec {
    std::string family;
    double size = 10;  // device units (points x units per point)
};

// Measured text: advance width, the line's extents above and below the baseline, and the
// extents of the inked glyphs above and below it (for placing labels tightly).
struct TextMetrics {
    double width = 0, ascent = 0, descent = 0;
    double ink_ascent = 0, ink_descent = 0;
    double height() const { return ascent + descent; }
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual double units_per_point() const = 0;
    // Pixels (true) or points of a vector file (false).
    virtual bool is_raster() const = 0;

    // The part of the page that is being drawn, in device units: the whole page, or one strip
    // of a picture drawn in strips. Nothing drawn wholly outside it shows.
    virtual Rect drawn_area() const { return {0, 0, width(), height()}; }

    virtual void push_clip(const Rect& r) = 0;
    virtual void pop_clip() = 0;

    // An open polyline.
    virtual void stroke_polyline(std::span<const Point> pts, const StrokeStyle& s) = 0;
    // Independent segments, colours[i] for segment i (or colours[0] for all), dashed with
    // `dashes` (device units; empty: solid). Where a segment starts at the end of the one
    // before it, the dash pattern runs on from where that one stopped.
    virtual void stroke_segments(std::span<const Point> starts, std::span<const Point> ends,
                                 std::span<const Color> colors, double width,
                                 std::span<const double> dashes) = 0;
    virtual void fill_polygon(std::span<const Point> pts, const Color& c) = 0;
    // Several polygons filled as one shape (non-zero winding): where polygons traced the same
    // way round overlap, the colour is laid once. Meant for wide see-through areas: a raster
    // output may smooth their edges more coarsely than those of other shapes.
    virtual void fill_polygons(std::span<const std::vector<Point>> polygons, const Color& c) = 0;
    // A shape given by its coverage of each pixel (raster outputs only), laid in `c`.
    virtual void fill_coverage(const CoverageMask& m, const Color& c) = 0;
    // `to_device` maps picture pixel space (0..w, 0..h, y down) to device units.
    virtual void draw_image(const RasterImage& img, const Affine& to_device) = 0;

    virtual TextMetrics measure_text(const std::vector<TextRun>& runs, const FontSpec& f) = 0;
    // Left end of the baseline at (x, y); `angle_deg` turns counter-clockwise about it.
    virtual void draw_text(const std::vector<TextRun>& runs, const FontSpec& f, const Color& c,
                           double x, double y, double angle_deg = 0) = 0;
};

}  // namespace orvalis::figure
