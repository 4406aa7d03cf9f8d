#pragma once
// The full figure of a Load: the band structure on the left (plain, or coloured by the
// projections on two or three species or orbital columns, with a colour legend above it) and
// the density of states on the right (total, per species or per orbital column), both on the
// energy scale relative to the valence-band maximum.
#include <memory>
#include <string>
#include <vector>

#include "analysis/load_view.hpp"
#include "bandplot/plot_settings.hpp"
#include "figure/color.hpp"

namespace orvalis {
struct LoadResult;
namespace figure {
class Figure;
class Axes;
struct LineCollection;
}  // namespace figure

// The DOS curves beside the total: none, one per species, one per orbital column. The values
// are the main window's radio buttons.
enum class DosChoice { total = 1, elemental = 2, orbital = 3 };

// What the main window's controls choose for one drawing.
struct BandPlotOptions {
    DosChoice dos_choice = DosChoice::total;
    bool elemental_on_bands = false;
    bool orbital_on_bands = false;
    double min_energy = -5;  // eV
    double max_energy = 5;   // eV
    double max_dos = 2;      // upper end of the DOS axis
    // The upper end of the DOS axis from the data instead: 1.1 x the largest DOS in the window
    // ("auto" typed as maximum DOS; the settings' dos_scale_auto asks for it too).
    bool max_dos_auto = false;
    // The spin channels drawn: both (spin up solid, spin down dashed and its DOS mirrored to
    // the left), or one of them. A run with one channel draws it for both and up.
    SpinChoice spin = SpinChoice::both;
    // Projection groups (parse_projection_groups on the Load's species, counts and orbital
    // columns). With groups the DOS panel draws the total and one curve per group, in the
    // colours of curve_color in order, instead of the curves of dos_choice; the Load must hold
    // the full projections (Energy::projections) of both records.
    ProjectionGroups groups;
    // The bands coloured by the projection weights of 2 or 3 groups, as by 2 or 3 species.
    bool groups_on_bands = false;
    // The bands drawn plain with each group's projection as a translucent band around them,
    // in the group's colour, half as wide as the projection times a scale that makes the
    // largest projection in the energy window 0.1 of the window.
    bool fat_bands = false;
};

// The view of a Load that the settings choose: the k-axis ("counts" or "distance") and the DOS
// ("histogram" or "smeared" with dos_sigma); no projection groups.
ViewOptions view_options(const PlotSettings& settings);

// Opacity of a fat band.
inline constexpr double fat_band_alpha = 0.4;
// The largest projection in the window makes a fat band this share of the window wide on each
// side of its line.
inline constexpr double fat_band_reach = 0.1;
// Opacity of a legend's face where it stands over data (chosen inside).
inline constexpr double legend_covering_alpha = 0.8;

// The figure and its axes: ax1 bands, ax2 DOS, ax3/ax4/ax5 the colour legend of projection-
// coloured bands (null otherwise). A figure of one panel (settings.panels "bands" or "dos") has
// only that panel's axes, the other null. The axes belong to `fig`.
struct BandPlot {
    std::shared_ptr<figure::Figure> fig;
    figure::Axes* ax1 = nullptr;
    figure::Axes* ax2 = nullptr;
    figure::Axes* ax3 = nullptr;
    figure::Axes* ax4 = nullptr;
    figure::Axes* ax5 = nullptr;
};

// Builds the figure at figure_size_x x figure_size_y inches (100 dpi) from the results of a
// Load, the plot settings and the choices of the main window. The band and DOS axes share
// their energy axis (a pan or zoom of one moves the other); the legends stand where
// settings.legend says, in settings.legend_size points, and the figure is laid out for them
// (figure::fit_outside_legends: lay it out again after changing its size). The figure's default
// font is the settings' font at the base size (size_band_energy). Legend pictures are read from the
// working directory, or taken from the copies built into the program when they are missing there.
//
// What is drawn follows the settings: the view of view_options(settings) (k-axis by count or
// true distance, DOS as histograms or smeared), the panels (both, the bands alone or the DOS
// alone, filling the figure), and the maximum DOS from the curves drawn inside the energy
// window when options.max_dos_auto or settings.dos_scale_auto asks for it. Band lines are broken
// where a new run of the path starts (LoadResult::breaks). For both channels of a
// spin-polarised Load (options.spin both), spin-up bands are solid and spin-down bands dashed;
// the DOS of spin up grows to the right, that of spin down, dashed, to the left of zero on an
// axis from minus to plus the maximum DOS; the legend has the entries "Spin up" and
// "Spin down". One channel, or up or down chosen, draws as a Load of one channel. Throws
// orvalis::Error when down is chosen for a Load of one channel or the view cannot be had.
BandPlot build_band_plot(const LoadResult& load, const PlotSettings& settings,
                         const BandPlotOptions& options);

// The eleven curve colours, in order: "red", "green", "blue", "orange", "cyan", "yellow",
// "lawngreen", "pink", "magenta", "navy", "springgreen".
const std::vector<std::string>& colors();

// Colour of curve `i`: the eleven colours above, then further colours distinct from them, so
// any number of species or orbital columns can be drawn.
figure::Color curve_color(std::size_t i);

// Draws one band as a chain of segments coloured by its projection weights: segment i from
// (k[i], e[i]) to (k[i+1], e[i+1]) takes for each channel the mean of the weights at its two
// ends, or 0 for an empty channel. One line collection of width 2 points, returned. No segment
// leads into a k-point listed in `breaks` (the first point of a new run of the path).
figure::LineCollection& rgbline(figure::Axes& ax, const std::vector<double>& k,
                                const std::vector<double>& e, const std::vector<double>& red,
                                const std::vector<double>& green, const std::vector<double>& blue,
                                double alpha = 1.0, const std::vector<std::size_t>& breaks = {});

// Names of the orbital columns of a PROCAR file for legends and labels: the file's own
// column header when it has one name per column, else "s", "p", "d", "f", "g" and then
// "column 6", "column 7", ...
std::vector<std::string> orbital_labels(const std::vector<std::string>& header,
                                        std::size_t columns);

}  // namespace orvalis
