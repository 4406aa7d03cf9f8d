#pragma once
// Drawing a figure: to an image for the screen, and to PNG, PDF, EPS and SVG files. All of
// them run the same drawing code on the one cairo renderer.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/raster_image.hpp"
#include "figure/renderer.hpp"

namespace orvalis::figure {

// Draws `fig` on `r` (the one drawing path of every output).
void draw_figure(const Figure& fig, Renderer& r);

// The longest side, in pixels, of an image cairo can make.
inline constexpr double max_image_side = 32767;

// The figure at `dpi` (<= 0: the figure's own dpi), width_in x dpi by height_in x dpi pixels.
RasterImage render_image(const Figure& fig, double dpi = 0);

// Where the legend of `ax` (an axes of `fig`) stands when the figure is drawn at `dpi`, in
// pixels from the top-left corner; nothing when the axes has no legend.
std::optional<Rect> legend_frame(const Figure& fig, const Axes& ax, double dpi = 0);

// The same frame with the font size its entries are set in (points; smaller than asked for
// when the legend had to shrink to fit its axes) and its number of columns (1 or 2), whether
// it stands outside the axes, and whether it covers data there.
struct LegendPlacement {
    Rect frame;
    double font_size_pt = 0;
    int columns = 1;
    bool outside = false;
    bool covering = false;
};
std::optional<LegendPlacement> legend_placement(const Figure& fig, const Axes& ax, double dpi = 0);

// Lays the figure out for the legends that stand outside their axes at its present size (to
// be called again after the size changes): every axes goes back to its layout cell; then,
// where a legend at `outside`, or at `best` with no free place inside, does not fit between
// its axes and the right edge of the page, all axes are narrowed towards the layout's left
// edge (to half their width at most) until it does. A `best` legend keeps the side it was
// found on, so panning and zooming do not throw it from inside to outside and back.
void fit_outside_legends(Figure& fig, double dpi = 0);

// Follows a long output and lets it be given up (a window runs a large export on another
// thread). `advanced(done, parts)` is told each time a part of the picture is finished; it is
// called from the drawing threads, so it must be safe to call from any thread. `cancelled()` is
// asked before each part and once more before the file is written; once it answers true the
// output stops with OutputCancelled, and no file is written or changed.
struct OutputProgress {
    std::function<void(std::size_t done, std::size_t parts)> advanced;
    std::function<bool()> cancelled;
};
class OutputCancelled : public Error {
  public:
    OutputCancelled() : Error("the output was cancelled") {}
};

// File outputs, written atomically. PNG at `dpi` pixels per inch; PDF, EPS and SVG at the size
// in points (72 per inch). Throw orvalis::Error naming the file on failure.
void save_png(const Figure& fig, const std::string& path, double dpi,
              const OutputProgress* progress = nullptr);
void save_pdf(const Figure& fig, const std::string& path);
void save_eps(const Figure& fig, const std::string& path);
void save_svg(const Figure& fig, const std::string& path);
// In the format the extension of `path` names (figure_formats.hpp: .png, .pdf, .eps, .svg,
// any case); orvalis::Error for any other. A PNG reports its strips to `progress`; a vector
// file is one part.
void save_figure(const Figure& fig, const std::string& path, double dpi,
                 const OutputProgress* progress = nullptr);

// The same outputs as bytes, for callers that write elsewhere and for tests.
std::string png_bytes(const Figure& fig, double dpi, const OutputProgress* progress = nullptr);
std::string pdf_bytes(const Figure& fig);
std::string eps_bytes(const Figure& fig);
std::string svg_bytes(const Figure& fig);

}  // namespace orvalis::figure
