#pragma once
// A figure: a page of a size in inches, shown at a dpi, holding axes placed in grid layouts,
// with the default font of its texts. The figure is plain data; drawing it is the renderer's
// business (figure/render.hpp).
#include <memory>
#include <string>
#include <vector>

#include "figure/axes.hpp"
#include "figure/grid_layout.hpp"
#include "figure/text_style.hpp"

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

    // The family and size of every text of the figure's axes that names none of its own: texts,
    // tick labels, axis labels and legend entries take them when they are created, so set
    // them before adding axes. An empty family is the system's sans-serif face; a size <= 0
    // keeps the size. "DejaVu Sans" 10 points until set.
    void set_default_font(std::string family, double size_pt);
    const DefaultFont& default_font() const { return *font_; }
    const std::string& default_font_family() const { return font_->family; }
    double default_font_size() const { return font_->size_pt; }

    // Adds an axes in cell `index` of `layout`; later axes lie above earlier ones.
    Axes& add_axes(const GridSpec& layout, int index);
    Axes& add_axes(Rect cell);
    const std::vector<std::unique_ptr<Axes>>& axes() const { return axes_; }
    Axes& axes(std::size_t i) { return *axes_.at(i); }

    // Axes that show one quantity along y (bands and DOS beside them, both over energy): a pan
    // or zoom of the y range of one moves the others with it (figure/navigation.hpp). Both must
    // be axes of this figure; sharing is transitive.
    void share_y(const Axes& a, const Axes& b);
    // The other axes whose y range moves with that of `ax`, in the order they were added.
    std::vector<Axes*> y_shared_with(const Axes& ax) const;

  private:
    double width_in_, height_in_, dpi_;
    // Shared with the figure's axes, which resolve their texts against it.
    std::shared_ptr<DefaultFont> font_ = std::make_shared<DefaultFont>();
    std::vector<std::unique_ptr<Axes>> axes_;
    std::vector<int> y_group_;  // per axes: its y-sharing group, or -1
};

}  // namespace orvalis::figure
