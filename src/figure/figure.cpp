/*
 * Keeps a page's size and dpi valid, owns its axes and records which of them move together along
 * y. The axes and their group numbers lie in two vectors of equal length, position i of one
 * belonging to position i of the other, so add_axes must grow both. Sharing finds an axes by
 * address, then compares group numbers.
 */
#include "figure/figure.hpp"

#include <cmath>

#include "common/error.hpp"

namespace orvalis::figure {

namespace {
void check_size(double w, double h) {
    // Negated as a whole so that NaN, which fails every comparison here, is refused as well.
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
    // Checked before either member changes, so a refused size leaves the old one in place.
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
    y_group_.push_back(-1);
    return *axes_.back();
}

namespace {
std::size_t index_of(const std::vector<std::unique_ptr<Axes>>& all, const Axes& ax) {
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &ax) return i;
    throw Error("the axes is not one of this figure's");
}
}  // namespace

void Figure::share_y(const Axes& a, const Axes& b) {
    const std::size_t i = index_of(axes_, a), j = index_of(axes_, b);
    int group = y_group_[i] >= 0 ? y_group_[i] : y_group_[j];
    // Neither has a group yet. The index of `a` is free as a number: a group is numbered after one
    // of its members, and members never go back to -1.
    if (group < 0) group = static_cast<int>(i);
    // Joins the groups of both (one of them may be new).
    const int gi = y_group_[i], gj = y_group_[j];
    // With groups 0 = {0, 1} and 2 = {2, 3}, sharing axes 1 and 2 turns all four into group 0. The
    // test g >= 0 keeps ungrouped axes out when gi or gj is -1.
    for (int& g : y_group_)
        if (g >= 0 && (g == gi || g == gj)) g = group;
    y_group_[i] = y_group_[j] = group;
}

std::vector<Axes*> Figure::y_shared_with(const Axes& ax) const {
    std::vector<Axes*> out;
    const int group = y_group_[index_of(axes_, ax)];
    if (group < 0) return out;
    for (std::size_t i = 0; i < axes_.size(); ++i)
        if (y_group_[i] == group && axes_[i].get() != &ax) out.push_back(axes_[i].get());
    return out;
}

}  // namespace orvalis::figure
