#include "figure/figure.hpp"

#include <cmath>

#include "common/error.hpp"

namespace orvalis::figure {

namespace {
void check_size(double w, double h) {
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)))
        throw Error("figure size must be positive inches");
}
}  // namespace

Figure::Figure(double width_in, double height_in, double dpi)
    : width_in_(width_in), height_in_(height_in), dpi_(dpi) {
    check_size(width_in, height_in);
    set_dpi(dpi);
}

void Figure::set_size_inches(double width_in, double height_in) {
    check_size(width_in, height_in);
    width_in_ = width_in;
    height_in_ = height_in;
}

void Figure::set_dpi(double dpi) {
    if (!(dpi > 0 && std::isfinite(dpi))) throw Error("dots per inch must be positive");
    dpi_ = dpi;
}

void Figure::set_default_font(std::string family, double size_pt) {
    font_->family = std::move(family);
    if (size_pt > 0) font_->size_pt = size_pt;
}

int Figure::pixel_width() const { return static_cast<int>(std::lround(width_in_ * dpi_)); }
int Figure::pixel_height() const { return static_cast<int>(std::lround(height_in_ * dpi_)); }

Axes& Figure::add_axes(const GridSpec& layout, int index) { return add_axes(layout.cell(index)); }

Axes& Figure::add_axes(Rect cell) {
    axes_.push_back(std::make_unique<Axes>(cell, font_));
    return *axes_.back();
}

}  // namespace orvalis::figure
