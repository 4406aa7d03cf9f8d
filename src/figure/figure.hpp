#pragma once
// A figure: a page of a size in inches, shown at a dpi, holding axes placed in grid layouts.
// The figure is plain data; drawing it is the renderer's business (figure/render.hpp).
#include <memory>
#include <vector>

#include "figure/axes.hpp"
#include "figure/grid_layout.hpp"

namespace orvalis::figure {

// The screen shows figures at 100 dots per inch.
inline constexpr double screen_dpi = 100.0;

class Figure {
  public:
    Figure(double width_in, double height_in, double dpi = screen_dpi);

    double width_in() const { return width_in_; }
    double height_in() const { return height_in_; }
    double dpi() const { return dpi_; }
    void set_size_inches(double width_in, double height_in);
    void set_dpi(double dpi);
    // Size in pixels at the figure's dpi, rounded to whole pixels.
    int pixel_width() const;
    int pixel_height() const;

    Color background{1, 1, 1, 1};

    // Adds an axes in cell `index` of `layout`; later axes lie above earlier ones.
    Axes& add_axes(const GridSpec& layout, int index);
    Axes& add_axes(Rect cell);
    const std::vector<std::unique_ptr<Axes>>& axes() const { return axes_; }
    Axes& axes(std::size_t i) { return *axes_.at(i); }

  private:
    double width_in_, height_in_, dpi_;
    std::vector<std::unique_ptr<Axes>> axes_;
};

}  // namespace orvalis::figure
