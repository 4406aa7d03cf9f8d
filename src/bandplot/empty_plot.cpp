/*
 * Builds a figure that has axes and a zero-energy line but no curves, wholly from the settings and
 * the energy window. Both visible panels get the same energy limits, so they line up, and a
 * placeholder range of 0 to 1 across. Labels, grids and tick text follow the settings' switches.
 */
#include "bandplot/empty_plot.hpp"

#include "bandplot/main_layout.hpp"
#include "figure/figure.hpp"

namespace orvalis {

using namespace figure;

std::shared_ptr<Figure> create_empty_plot_figure(const PlotSettings& s, double min_energy,
                                                 double max_energy) {
    auto fig = std::make_shared<Figure>(s.figure_size_x, s.figure_size_y, screen_dpi);
    fig->set_default_font(s.font, s.size_band_energy);

    GridSpec main = main_layout();
    Axes& ax1 = fig->add_axes(main, 0);
    Axes& ax2 = fig->add_axes(main, 1);

    // A small invisible axes at the top left, where the full plot puts its colour legend.
    GridSpec second;
    // Only cell 0 of this grid is used: the ratios give it about 1/11 of the width and 1/9 of the
    // height, before gaps.
    second.nrows = 2;
    second.ncols = 2;
    second.width_ratios = {1, 10};
    second.height_ratios = {1, 8};
    second.bottom = 0.3;
    second.top = 0.95;
    Axes& ax3 = fig->add_axes(second, 0);
    ax3.set_axis_off();

    // Band axes.
    if (s.label_ticks) ax1.set_xlabel("Wavevector $k$", text_font(s.font, s.size_band_x));
    if (s.label_energy) ax1.set_ylabel("Energy / eV", text_font(s.font, s.size_band_y));
    ax1.grid(s.grid_energy);
    ax1.set_ylim(min_energy, max_energy);
    ax1.set_xlim(0, 1);
    // Marks energy 0 across the whole 0 to 1 range set just above; a window such as 1 to 5 eV
    // leaves it outside the limits.
    ax1.plot({0, 1}, {0, 0}, LineOptions{Color{0, 0, 0, 1}, 1.5, {}});
    ax1.set_tick_label_size(Axis::x, s.size_band_ticks);

    // DOS axes.
    ax2.set_ylim(min_energy, max_energy);
    ax2.set_xlim(0, 1);
    if (s.label_DOS) ax2.set_xlabel("Density of States", text_font(s.font, s.size_DOS_x));
    if (s.label_energy_DOS) ax2.set_ylabel("Energy / eV", text_font(s.font, s.size_DOS_number));
    ax2.grid(s.grid_DOS);
    ax2.plot({0, 1}, {0, 0}, LineOptions{Color{0, 0, 0, 1}, 1.5, {}});
    ax2.set_tick_label_size(Axis::x, s.size_DOS_number);

    // Switches that blank tick labels and keep the marks.
    ax1.set_tick_labels_visible(Axis::y, s.ticks_energy);
    ax1.set_tick_labels_visible(Axis::x, s.ticks_wavevector);
    ax2.set_tick_labels_visible(Axis::y, s.ticks_energy_DOS);
    ax2.set_tick_labels_visible(Axis::x, s.ticks_DOS);
    return fig;
}

}  // namespace orvalis
