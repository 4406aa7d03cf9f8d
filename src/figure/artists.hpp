#pragma once
// What can be drawn on an axes. Every artist holds its points in the data coordinates of its
// axes, a stacking order and, for the legend, an optional label.
#include <memory>
#include <string>
#include <vector>

#include "figure/color.hpp"
#include "figure/geometry.hpp"
#include "figure/raster_image.hpp"
#include "figure/text_style.hpp"

namespace orvalis::figure {

// Line width when none is given, in points (1.5, as common plotting libraries draw data).
inline constexpr double default_line_width = 1.5;

// Default stacking: pictures 0, fills 1, grid lines 1.5, lines and collections 2,
// frame and ticks 2.5, texts 3, legend 5. Equal orders stack in order of drawing.
namespace zorder {
inline constexpr double picture = 0;
inline constexpr double fill = 1;
inline constexpr double grid = 1.5;
inline constexpr double line = 2;
inline constexpr double frame = 2.5;
inline constexpr double text = 3;
inline constexpr double legend = 5;
}  // namespace zorder

enum class ArtistKind { line, fill, line_collection, picture, text, ribbons };

struct Artist {
    explicit Artist(ArtistKind k, double z) : kind(k), zorder(z) {}
    virtual ~Artist() = default;
    ArtistKind kind;
    double zorder;
    std::string label;  // legend entry; empty: none
    bool clip = true;   // cut off at the axes box
    bool visible = true;
};

// A polyline through points in order.
struct Line : Artist {
    Line() : Artist(ArtistKind::line, zorder::line) {}
    std::vector<double> x, y;
    Color color{0, 0, 0, 1};
    double width_pt = default_line_width;
    // Dash pattern: lengths in points of the drawn and the left-out stretches, in turn; empty
    // for a solid line. The pattern runs on along the line from its first point.
    std::vector<double> dashes{};
};

// The area between the curve through (x[i], y[i]) and a straight line, filled and optionally
// outlined: the line y = base below or above the curve, or, with `base_is_x`, the line
// x = base beside it (a DOS drawn along its energies).
struct Fill : Artist {
    Fill() : Artist(ArtistKind::fill, zorder::fill) {}
    std::vector<double> x, y;
    double base = 0;
    bool base_is_x = false;
    Color face{0, 0, 0, 1};
    bool outlined = false;
    Color edge{0, 0, 0, 1};
    double edge_width_pt = 1.0;
};

// Independent straight segments, one colour each (one object per band of a coloured band
// structure).
struct LineCollection : Artist {
    LineCollection() : Artist(ArtistKind::line_collection, zorder::line) {}
    std::vector<Point> starts, ends;
    std::vector<Color> colors;  // one per segment, or a single colour for all
    double width_pt = default_line_width;
    // Dash pattern as for Line; it runs on across segments that join end to start, so a band
    // drawn segment by segment is dashed as one line.
    std::vector<double> dashes{};
};

// Areas between two curves over the same x: ribbon i covers, at x[j], lo[j] to hi[j]. All
// ribbons form one shape of one colour, so where they overlap a see-through colour is laid
// once and does not darken (the weights of overlapping bands drawn as wide translucent bands).
struct Ribbon {
    std::vector<double> x, lo, hi;
};
// The lowest and the highest value of a ribbon's edges, values that are not numbers left out
// (+inf and -inf for a ribbon without any).
struct RibbonHeights {
    double lowest = 0, highest = 0;
};
RibbonHeights ribbon_heights(const Ribbon& r);
struct Ribbons : Artist {
    Ribbons() : Artist(ArtistKind::ribbons, zorder::fill) {}
    std::vector<Ribbon> ribbons;
    Color face{0, 0, 0, 1};
    // Those of each ribbon, as Axes::add_ribbons finds them: each drawing passes over the
    // ribbons far from the view by them without reading their points (the fat bands of a large
    // run are mostly far from the energy window). Code that changes `ribbons` afterwards clears
    // them (they are then found at each drawing).
    std::vector<RibbonHeights> heights;
};

// A picture in picture coordinates: pixel (column, row) has its centre at data (column, row).
struct Picture : Artist {
    Picture() : Artist(ArtistKind::picture, zorder::picture) {}
    std::shared_ptr<const RasterImage> image;
};

// A text whose baseline starts at (x, y) in data coordinates; not clipped by default.
struct Text : Artist {
    Text() : Artist(ArtistKind::text, zorder::text) { clip = false; }
    double x = 0, y = 0;
    std::string text;  // may hold $...$ formulas
    TextStyle style;   // resolved at creation
    // The share of the text's width that lies left of x: 0 starts it there, 1 ends it there.
    double anchor = 0;
};

}  // namespace orvalis::figure
