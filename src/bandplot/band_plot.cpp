#include "bandplot/band_plot.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/load_pipeline.hpp"
#include "bandplot/legend_pictures.hpp"
#include "bandplot/main_layout.hpp"
#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/render.hpp"

namespace orvalis {

using namespace figure;

namespace {

constexpr double thick_line = 2;            // zero lines, DOS curves, coloured bands
constexpr double dos_axis_floor = -0.0005;  // lower end of the DOS axis
constexpr double dos_zero_line_overhang = 0.5;

const Color tick_line_color = Color::rgb(0x80 / 255.0, 0x80 / 255.0, 0x80 / 255.0);  // grey
const Color total_dos_fill = Color::grey(0.7);
const Color total_dos_line = Color::grey(0.6);
const Color black{0, 0, 0, 1};

LineOptions line_style(Color c, double width = default_line_width) {
    return LineOptions{c, width, {}};
}

// Spin-down lines are dashed, as common plotting libraries dash them: 3.7 line widths drawn,
// 1.6 left out.
std::vector<double> spin_down_dashes(double width_pt) { return {3.7 * width_pt, 1.6 * width_pt}; }

// The runs of the path as [first, last) k-point ranges: a new run starts at every break.
std::vector<std::pair<std::size_t, std::size_t>> path_runs(std::size_t nk,
                                                           const std::vector<std::size_t>& breaks) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t first = 0;
    for (std::size_t b : breaks) {
        if (b <= first || b >= nk) continue;  // breaks in order, inside the path
        runs.push_back({first, b});
        first = b;
    }
    if (first < nk) runs.push_back({first, nk});
    return runs;
}

std::vector<double> slice(const std::vector<double>& v, std::pair<std::size_t, std::size_t> r) {
    return {v.begin() + static_cast<std::ptrdiff_t>(r.first),
            v.begin() + static_cast<std::ptrdiff_t>(r.second)};
}

std::vector<double> band_row(const Array2& a, std::size_t b) {
    return {a.data.begin() + static_cast<std::ptrdiff_t>(b * a.n1),
            a.data.begin() + static_cast<std::ptrdiff_t>((b + 1) * a.n1)};
}

// Weights of band b at every k-point for column c of an Nb x Nk x C array.
std::vector<double> channel(const Array3& w, std::size_t b, std::size_t c) {
    std::vector<double> out(w.n1);
    for (std::size_t k = 0; k < w.n1; ++k) out[k] = w(b, k, c);
    return out;
}

// One spin channel as the DOS panel draws it: spin up (or the only channel) to the right of
// zero, spin down beside it mirrored to the left, dashed, and without legend entries of its own.
struct DosSide {
    const LoadResult* load;
    bool mirrored = false;
};

std::vector<double> signed_values(const std::vector<double>& v, bool mirrored) {
    if (!mirrored) return v;
    std::vector<double> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = -v[i];
    return out;
}

// A DOS curve: the DOS along x, growing to the right (to the left when mirrored), at its
// energies along y.
void dos_curve(Axes& ax, const std::vector<double>& grid, const std::vector<double>& values,
               Color color, const std::string& label, bool mirrored) {
    if (grid.size() != values.size())
        throw Error("DOS curve \"" + label + "\": " + std::to_string(values.size()) +
                    " values for an energy grid of " + std::to_string(grid.size()));
    LineOptions line{color, thick_line, mirrored ? std::string() : label};
    if (mirrored) line.dashes = spin_down_dashes(thick_line);
    ax.plot(signed_values(values, mirrored), grid, line);
}

// The grid the per-species and per-orbital histograms were built on.
const std::vector<double>& partial_grid(const LoadResult& load) {
    return load.Energy_DOS.empty() ? load.DOS.energy_DOS : load.Energy_DOS;
}

// The DOS axis says what is drawn: counts per energy step ("Density of States", "Projected
// DOS"), or the smeared DOS in states per eV.
std::string dos_label(const PlotSettings& s, bool projected) {
    const bool smeared = s.dos_mode == "smeared";
    if (projected) return smeared ? "Projected DOS / states eV$^{-1}$" : "Projected DOS";
    return smeared ? "DOS / states eV$^{-1}$" : "Density of States";
}

std::string species_name(const LoadResult& load, std::size_t i) {
    return i < load.species.size() ? load.species[i] : "species " + std::to_string(i + 1);
}

// The two-colour scheme in force. A scheme that is none of the three (possible only from a
// defaults file naming an unknown one) would leave two-species and two-orbital bands undrawn;
// the built-in "red-blue" stands in for it instead.
std::string scheme_in_force(const std::string& scheme) {
    for (const char* known : {"red-green", "red-blue", "green-blue"})
        if (scheme == known) return scheme;
    return "red-blue";
}

void plot_pDOS(Axes& ax, const std::vector<DosSide>& sides, const PlotSettings& s,
               const BandPlotOptions& o) {
    const LoadResult& load = *sides.front().load;
    std::vector<Color> palette;
    for (std::size_t i = 0; i < load.partial_DOS.size(); ++i) palette.push_back(curve_color(i));
    // Two species follow the two-colour scheme while their projections colour the bands, so
    // the DOS curves and the band colours tell the same story.
    if (o.elemental_on_bands && load.species.size() == 2 && palette.size() >= 2) {
        const std::string scheme = scheme_in_force(s.color_2plot);
        if (scheme == "red-blue") {
            palette[0] = named_color("red");
            palette[1] = named_color("blue");
        } else if (scheme == "green-blue") {
            palette[0] = named_color("green");
            palette[1] = named_color("blue");
        }
    }
    for (std::size_t i = 0; i < load.partial_DOS.size(); ++i)
        for (const DosSide& side : sides)
            dos_curve(ax, partial_grid(*side.load), side.load->partial_DOS.at(i), palette[i],
                      species_name(load, i), side.mirrored);
    if (s.label_DOS) ax.set_xlabel(dos_label(s, true), text_font(s.font, s.size_DOS_x));
}

void plot_oDOS(Axes& ax, const std::vector<DosSide>& sides, const PlotSettings& s) {
    const LoadResult& load = *sides.front().load;
    auto names = orbital_labels(load.DOS.orbital_names, load.orbital_DOS.size());
    for (std::size_t i = 0; i < load.orbital_DOS.size(); ++i)
        for (const DosSide& side : sides)
            dos_curve(ax, partial_grid(*side.load), side.load->orbital_DOS.at(i), curve_color(i),
                      names[i], side.mirrored);
    if (s.label_DOS) ax.set_xlabel(dos_label(s, true), text_font(s.font, s.size_DOS_x));
}

// One curve per projection group, in the colours in order; two groups that colour the bands
// take the colours of the two-colour scheme, as two species do.
void plot_gDOS(Axes& ax, const std::vector<DosSide>& sides, const PlotSettings& s,
               const BandPlotOptions& o) {
    const LoadResult& load = *sides.front().load;
    std::vector<Color> palette;
    for (std::size_t i = 0; i < load.group_DOS.size(); ++i) palette.push_back(curve_color(i));
    if (o.groups_on_bands && palette.size() == 2) {
        const std::string scheme = scheme_in_force(s.color_2plot);
        if (scheme == "red-blue") palette[1] = named_color("blue");
        if (scheme == "green-blue") palette = {named_color("green"), named_color("blue")};
    }
    for (std::size_t i = 0; i < load.group_DOS.size(); ++i)
        for (const DosSide& side : sides)
            dos_curve(ax, partial_grid(*side.load), side.load->group_DOS.at(i), palette[i],
                      load.group_names.at(i), side.mirrored);
    if (s.label_DOS) ax.set_xlabel(dos_label(s, true), text_font(s.font, s.size_DOS_x));
}

TextStyle legend_label(const char* color) {
    TextStyle t;  // the base font size and the chosen font
    t.color = named_color(color);
    return t;
}

struct TwoColours {
    const char* picture;
    const char* first;   // colour of the first species / orbital column
    const char* second;  // colour of the second
    int first_channel;   // 0 red, 1 green, 2 blue
    int second_channel;
};

std::optional<TwoColours> two_colour_scheme(const std::string& scheme) {
    if (scheme == "red-green") return TwoColours{"rg_line.png", "red", "green", 0, 1};
    if (scheme == "red-blue") return TwoColours{"rb_line.png", "red", "blue", 0, 2};
    if (scheme == "green-blue") return TwoColours{"gb_line.png", "green", "blue", 1, 2};
    return std::nullopt;
}

// The bands of one spin channel as it is drawn: its record and projection weights, and the dash
// pattern of its lines (empty: solid).
struct BandChannel {
    const LoadResult* load;
    std::vector<double> dashes;
};

void coloured_bands(Axes& ax1, const Energy& band, const Array3& weights,
                    const std::array<int, 3>& column_of_channel,
                    const std::vector<std::size_t>& breaks, const std::vector<double>& dashes) {
    if (weights.n0 != band.nb() || weights.n1 != band.nk())
        throw Error(band.file, 0,
                    "projection weights do not match the bands (" + std::to_string(weights.n0) +
                        " x " + std::to_string(weights.n1) + " for " + std::to_string(band.nb()) +
                        " bands x " + std::to_string(band.nk()) + " k-points)");
    for (std::size_t b = 0; b < band.nb(); ++b) {
        std::array<std::vector<double>, 3> rgb;
        for (int c = 0; c < 3; ++c)
            if (column_of_channel[c] >= 0)
                rgb[c] = channel(weights, b, static_cast<std::size_t>(column_of_channel[c]));
        LineCollection& line =
            rgbline(ax1, band.kpts, band_row(band.energy, b), rgb[0], rgb[1], rgb[2], 1.0, breaks);
        line.dashes = dashes;
    }
}

// What colours the bands: the species, the orbital columns or the projection groups.
enum class Colouring { species, orbitals, groups };

const Array3& weights_of(const LoadResult& load, Colouring c) {
    switch (c) {
        case Colouring::species:
            return load.contrib;
        case Colouring::orbitals:
            return load.contrib_orbital;
        case Colouring::groups:
            break;
    }
    return load.contrib_group;
}

// The colour legend row above the band axes and the projection-coloured bands of every channel
// drawn (the legend from the first).
void projection_step(BandPlot& p, const std::vector<BandChannel>& channels, const PlotSettings& s,
                     const BandPlotOptions& o) {
    const LoadResult& load = *channels.front().load;
    auto draw_bands = [&](Colouring by, const std::array<int, 3>& columns) {
        for (const BandChannel& ch : channels)
            coloured_bands(*p.ax1, ch.load->Band, weights_of(*ch.load, by), columns,
                           ch.load->breaks, ch.dashes);
    };
    GridSpec legend_row;
    legend_row.nrows = 2;
    legend_row.ncols = 4;
    legend_row.width_ratios = {1, 1, 1, 2};
    legend_row.height_ratios = {1, 4};
    legend_row.bottom = 0.6;
    legend_row.top = 0.95;
    Axes& ax3 = p.fig->add_axes(legend_row, 1);
    Axes& ax4 = p.fig->add_axes(legend_row, 0);
    Axes& ax5 = p.fig->add_axes(legend_row, 2);
    for (Axes* a : {&ax3, &ax4, &ax5}) a->set_axis_off();
    p.ax3 = &ax3;
    p.ax4 = &ax4;
    p.ax5 = &ax5;

    const Energy& band = load.Band;
    const std::size_t n_species = load.species.size();
    const std::size_t n_orbitals = band.no();
    const auto orbital = orbital_labels(band.orbital_names, n_orbitals);

    auto triangle = [&](const std::string& top, double top_x, const std::string& right,
                        double right_x, const std::string& left) {
        ax3.show_picture(legend_picture("rgb_triangle.png"));
        ax3.text(top_x, 0, top, legend_label("red"));
        ax4.set_xlim(-100, 2);
        ax4.text(right_x, 0, right, legend_label("blue"));
        ax5.set_xlim(0, 1);
        ax5.text(-0.45, 0, left, legend_label("green"));
    };
    // Two species, orbital columns or groups: a bar between their labels. Of the bar of two
    // species or groups only its middle rows are in view, as a thin strip between the labels.
    auto two = [&](Colouring by, const std::string& a, const std::string& b) {
        auto scheme = two_colour_scheme(scheme_in_force(s.color_2plot));
        if (scheme) {
            ax3.show_picture(legend_picture(scheme->picture));
            // A group's name may be long: it ends where a species name would start, so it
            // stays clear of the bar.
            ax4.text(0, 0, a, legend_label(scheme->first)).anchor = by == Colouring::groups ? 1 : 0;
            ax5.text(0, 0, b, legend_label(scheme->second));
            std::array<int, 3> columns{-1, -1, -1};
            columns[scheme->first_channel] = 0;
            columns[scheme->second_channel] = 1;
            draw_bands(by, columns);
        }
        if (by != Colouring::orbitals) {
            ax3.set_xlim(0, 500);
            ax3.set_ylim(200, 240);
            ax4.set_ylim(-1, 1);
            ax4.set_xlim(-100, 2);
            ax5.set_ylim(-1, 1);
        }
    };

    if (o.groups_on_bands) {
        // The groups as species: three on the triangle, two on the bar.
        const auto& g = load.group_names;
        if (g.size() == 3) {
            triangle(g[0], 200, g[2], 33, g[1]);
            draw_bands(Colouring::groups, {0, 1, 2});
        } else {
            two(Colouring::groups, g.at(0), g.at(1));
        }
        return;
    }
    // Case A: three species.
    if (n_species == 3 && o.elemental_on_bands) {
        triangle(load.species[0], 200, load.species[2], 33, load.species[1]);
        draw_bands(Colouring::species, {0, 1, 2});
    }
    if (n_orbitals == 3 && o.orbital_on_bands) {
        // Case B: three orbital columns.
        triangle(orbital[0], 290, orbital[2], 39, orbital[1]);
        draw_bands(Colouring::orbitals, {0, 1, 2});
    } else if (n_orbitals == 2 && o.orbital_on_bands) {
        two(Colouring::orbitals, orbital[0], orbital[1]);  // case C
    } else if (n_species == 2 && o.elemental_on_bands) {
        two(Colouring::species, load.species[0], load.species[1]);  // case D
    }
}

// Each group's projection as a translucent band around every band line of every channel, one
// shape per group so that where bands overlap the colour is laid once.
void fat_bands(Axes& ax1, const std::vector<BandChannel>& channels, const BandPlotOptions& o) {
    const LoadResult& first = *channels.front().load;
    const std::size_t n_groups = first.group_names.size();
    // The scale: the largest projection of a state inside the energy window (of every state
    // when none is inside) is drawn fat_band_reach of the window wide on each side.
    double largest = 0, largest_anywhere = 0;
    for (const BandChannel& ch : channels) {
        const Energy& band = ch.load->Band;
        const Array3& w = ch.load->band_groups;
        if (w.n0 != band.nb() || w.n1 != band.nk() || w.n2 != n_groups)
            throw Error(band.file, 0,
                        "projection groups do not match the bands (" + std::to_string(w.n0) +
                            " x " + std::to_string(w.n1) + " for " + std::to_string(band.nb()) +
                            " bands x " + std::to_string(band.nk()) + " k-points)");
        for (std::size_t b = 0; b < band.nb(); ++b)
            for (std::size_t k = 0; k < band.nk(); ++k)
                for (std::size_t g = 0; g < n_groups; ++g) {
                    const double v = std::abs(w(b, k, g));
                    if (!std::isfinite(v)) continue;
                    largest_anywhere = std::max(largest_anywhere, v);
                    const double e = band.energy(b, k);
                    if (e >= o.min_energy && e <= o.max_energy) largest = std::max(largest, v);
                }
    }
    if (!(largest > 0)) largest = largest_anywhere;
    const double scale =
        largest > 0 ? fat_band_reach * (o.max_energy - o.min_energy) / largest : 0.0;
    for (std::size_t g = 0; g < n_groups; ++g) {
        std::vector<Ribbon> ribbons;
        for (const BandChannel& ch : channels) {
            const Energy& band = ch.load->Band;
            const Array3& w = ch.load->band_groups;
            for (const auto& run : path_runs(band.nk(), ch.load->breaks))
                for (std::size_t b = 0; b < band.nb(); ++b) {
                    Ribbon r;
                    for (std::size_t k = run.first; k < run.second; ++k) {
                        const double e = band.energy(b, k);
                        const double half = std::max(0.0, w(b, k, g)) * scale;
                        r.x.push_back(band.kpts[k]);
                        r.lo.push_back(e - half);
                        r.hi.push_back(e + half);
                    }
                    ribbons.push_back(std::move(r));
                }
        }
        Color face = curve_color(g);
        face.a = fat_band_alpha;
        ax1.add_ribbons(std::move(ribbons), face, first.group_names[g]);
    }
}

void check_projection_choice(const LoadResult& load, const BandPlotOptions& o) {
    auto usable = [](std::size_t n) { return n == 2 || n == 3; };
    if (o.elemental_on_bands && !usable(load.species.size()))
        throw Error(
            "elemental projections on the bands need 2 or 3 species; this calculation has " +
            std::to_string(load.species.size()));
    if (o.orbital_on_bands && !usable(load.Band.no()))
        throw Error(
            "orbital projections on the bands need 2 or 3 orbital columns; this calculation has " +
            std::to_string(load.Band.no()));
    if (int(o.elemental_on_bands) + int(o.orbital_on_bands) + int(o.groups_on_bands) +
            int(o.fat_bands) >
        1)
        throw Error(
            "the bands take one colouring at a time: elemental, orbital, projection groups or fat "
            "bands");
    const std::size_t groups = load.group_names.size();
    if (o.groups_on_bands && groups != 2 && groups != 3)
        throw Error("projection groups on the bands need 2 or 3 groups; " + std::to_string(groups) +
                    (groups == 1 ? " was" : " were") + " chosen");
    if (o.fat_bands && groups == 0)
        throw Error("fat bands need at least one projection group (such as \"Mo.d,S.p\")");
}

// The automatic upper end of the DOS axis: from the curves drawn, of every channel drawn,
// inside the energy window shown.
double drawn_dos_maximum(const std::vector<std::shared_ptr<const LoadResult>>& channels,
                         const BandPlotOptions& o) {
    const LoadResult& first = *channels.front();
    std::vector<const std::vector<double>*> total, partial;
    for (const auto& ch : channels) {
        total.push_back(&ch->DOS.totDOS_DOS);
        const std::vector<std::vector<double>>* curves =
            !ch->group_DOS.empty()                 ? &ch->group_DOS
            : o.dos_choice == DosChoice::elemental ? &ch->partial_DOS
            : o.dos_choice == DosChoice::orbital   ? &ch->orbital_DOS
                                                   : nullptr;
        if (curves)
            for (const auto& c : *curves) partial.push_back(&c);
    }
    const std::vector<double>& grid = first.DOS.energy_DOS;
    const std::vector<double>& partial_on = partial_grid(first);
    if (partial.empty() || partial_on == grid) {
        total.insert(total.end(), partial.begin(), partial.end());
        return auto_dos_maximum(grid, total, o.min_energy, o.max_energy);
    }
    return std::max(auto_dos_maximum(grid, total, o.min_energy, o.max_energy),
                    auto_dos_maximum(partial_on, partial, o.min_energy, o.max_energy));
}

}  // namespace

ViewOptions view_options(const PlotSettings& s) {
    ViewOptions v;
    v.true_distance = s.kaxis == "distance";
    v.dos_mode = s.dos_mode == "smeared" ? DosMode::smeared
                 : s.dos_mode == "vasp"  ? DosMode::vasp
                                         : DosMode::histogram;
    v.sigma = s.dos_sigma;
    return v;
}

const std::vector<std::string>& colors() {
    static const std::vector<std::string> names{"red",     "green",  "blue",       "orange",
                                                "cyan",    "yellow", "lawngreen",  "pink",
                                                "magenta", "navy",   "springgreen"};
    return names;
}

Color curve_color(std::size_t i) {
    // After the eleven: well-separated named colours, then hues spaced by the golden angle.
    static const std::vector<std::string> more{
        "purple",  "brown",   "olive",     "teal",   "maroon",  "gold",  "indigo",
        "crimson", "skyblue", "darkgreen", "violet", "dimgrey", "tomato"};
    if (i < colors().size()) return named_color(colors()[i]);
    i -= colors().size();
    if (i < more.size()) return named_color(more[i]);
    i -= more.size();
    double h = std::fmod(0.61803398875 * static_cast<double>(i + 1), 1.0) * 6;
    double v = (i / 7) % 2 ? 0.55 : 0.85;  // alternate brightness between rounds
    double f = h - std::floor(h);
    double p = 0, q = v * (1 - f), t = v * f;
    switch (static_cast<int>(h) % 6) {
        case 0:
            return Color::rgb(v, t, p);
        case 1:
            return Color::rgb(q, v, p);
        case 2:
            return Color::rgb(p, v, t);
        case 3:
            return Color::rgb(p, q, v);
        case 4:
            return Color::rgb(t, p, v);
        default:
            return Color::rgb(v, p, q);
    }
}

std::vector<std::string> orbital_labels(const std::vector<std::string>& header,
                                        std::size_t columns) {
    if (header.size() == columns) return header;
    static const char* letters[] = {"s", "p", "d", "f", "g"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < columns; ++i)
        out.push_back(i < 5 ? letters[i] : "column " + std::to_string(i + 1));
    return out;
}

LineCollection& rgbline(Axes& ax, const std::vector<double>& k, const std::vector<double>& e,
                        const std::vector<double>& red, const std::vector<double>& green,
                        const std::vector<double>& blue, double alpha,
                        const std::vector<std::size_t>& breaks) {
    const std::size_t n = k.size();
    if (e.size() != n) throw Error("coloured band: k-axis and energies differ in length");
    for (const auto* w : {&red, &green, &blue})
        if (!w->empty() && w->size() != n)
            throw Error("coloured band: " + std::to_string(w->size()) + " weights for " +
                        std::to_string(n) + " k-points");
    auto mean = [](const std::vector<double>& w, std::size_t i) {
        return w.empty() ? 0.0 : 0.5 * (w[i] + w[i + 1]);
    };
    std::vector<Point> starts, ends;
    std::vector<Color> cols;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // No segment into the first k-point of a new run of the path.
        if (std::find(breaks.begin(), breaks.end(), i + 1) != breaks.end()) continue;
        starts.push_back({k[i], e[i]});
        ends.push_back({k[i + 1], e[i + 1]});
        cols.push_back(Color::rgb(mean(red, i), mean(green, i), mean(blue, i), alpha));
    }
    return ax.add_line_collection(std::move(starts), std::move(ends), std::move(cols), thick_line);
}

namespace {

// The figure and its axes: bands left and DOS right, or the one panel asked for.
BandPlot empty_panels(const PlotSettings& s) {
    BandPlot p;
    p.fig = std::make_shared<Figure>(s.figure_size_x, s.figure_size_y, screen_dpi);
    p.fig->set_default_font(s.font, s.size_band_energy);
    if (s.panels == "bands") {
        p.ax1 = &p.fig->add_axes(one_panel_layout(), 0);
    } else if (s.panels == "dos") {
        p.ax2 = &p.fig->add_axes(one_panel_layout(), 0);
    } else {
        GridSpec main = main_layout();
        p.ax1 = &p.fig->add_axes(main, 0);
        p.ax2 = &p.fig->add_axes(main, 1);
    }
    return p;
}

// Ranges, grid and labels of the band axes, and a vertical line at every high-symmetry point,
// labelled with its name.
void band_axes_frame(Axes& ax1, const LoadResult& load, const PlotSettings& s,
                     const BandPlotOptions& o) {
    const double emin = o.min_energy, emax = o.max_energy;
    ax1.set_xlim(0, 1.0);
    ax1.set_ylim(emin, emax);
    ax1.grid(s.grid_energy);
    if (s.label_ticks) ax1.set_xlabel("Wavevector $k$", text_font(s.font, s.size_band_x));
    if (s.label_energy) ax1.set_ylabel("$E-E_F$ / eV", text_font(s.font, s.size_band_y));
    for (double d : load.distance) ax1.plot({d, d}, {emin, emax}, line_style(tick_line_color));
    ax1.set_ticks(Axis::x, load.distance, load.ticks);
    ax1.set_tick_label_size(Axis::x, s.size_band_ticks);
}

// Ranges and labels of the DOS axes and the total DOS of every side: a grey area between the
// axis and a darker grey line. The DOS runs to the right, and for two channels spin down to
// the left as well.
void dos_axes_with_total(Axes& ax2, const std::vector<DosSide>& sides, double max_dos,
                         bool band_axes_shown, const PlotSettings& s, const BandPlotOptions& o) {
    ax2.set_xlim(sides.size() == 2 ? -max_dos : dos_axis_floor, max_dos);
    ax2.set_ylim(o.min_energy, o.max_energy);
    ax2.set_tick_label_size(Axis::x, s.size_DOS_number);
    for (const DosSide& side : sides) {
        const Energy& dos = side.load->DOS;
        if (dos.energy_DOS.size() != dos.totDOS_DOS.size())
            throw Error(dos.file, 0,
                        "total DOS: " + std::to_string(dos.totDOS_DOS.size()) +
                            " values for an energy grid of " +
                            std::to_string(dos.energy_DOS.size()));
        ax2.fill_betweenx(dos.energy_DOS, signed_values(dos.totDOS_DOS, side.mirrored), 0,
                          total_dos_fill, total_dos_fill);
    }
    for (const DosSide& side : sides) {
        const Energy& dos = side.load->DOS;
        LineOptions line{total_dos_line, default_line_width, "Total DOS"};
        if (side.mirrored) {
            line.label.clear();
            line.dashes = spin_down_dashes(default_line_width);
        }
        ax2.plot(signed_values(dos.totDOS_DOS, side.mirrored), dos.energy_DOS, line);
    }
    if (s.label_DOS) ax2.set_xlabel(dos_label(s, false), text_font(s.font, s.size_DOS_y));
    if (s.label_energy_DOS)
        ax2.set_ylabel("$E-E_F$ / eV", text_font(s.font, s.size_DOS_y));
    else if (!band_axes_shown && s.label_energy)  // the DOS alone carries the energy label
        ax2.set_ylabel("$E-E_F$ / eV", text_font(s.font, s.size_band_y));
}

// The bands of every channel in one colour, one line per band and run of the path: no stroke
// joins the two sides of a break.
void plain_bands(Axes& ax1, const std::vector<BandChannel>& bands, Color color) {
    for (const BandChannel& ch : bands) {
        const Energy& band = ch.load->Band;
        if (band.kpts.size() != band.nk())
            throw Error(band.file, 0, "k-axis positions do not match the k-points");
        const auto runs = path_runs(band.nk(), ch.load->breaks);
        for (std::size_t b = 0; b < band.nb(); ++b) {
            const std::vector<double> row = band_row(band.energy, b);
            for (const auto& run : runs)
                ax1.plot(slice(band.kpts, run), slice(row, run),
                         LineOptions{color, default_line_width, {}, ch.dashes});
        }
    }
}

// Legend entries that say which lines are spin up (solid) and spin down (dashed).
void spin_entries(Axes& ax, Color color, double width) {
    ax.plot({}, {}, LineOptions{color, width, "Spin up"});
    ax.plot({}, {}, LineOptions{color, width, "Spin down", spin_down_dashes(width)});
}

// The legend of `ax` where the settings put it (none for "none").
void add_legend(Axes& ax, const PlotSettings& s) {
    LegendLocation where = LegendLocation::best;
    if (s.legend == "none") return;
    if (s.legend == "inside") where = LegendLocation::inside;
    if (s.legend == "outside") where = LegendLocation::outside;
    ax.legend(LegendOptions{s.legend_size, {}, where, legend_covering_alpha});
}

// The Fermi level across the DOS, reaching past both ends of the visible range, the DOS grid
// and tick labels as set, and the legend.
void finish_dos_axes(Axes& ax2, double max_dos, bool two_channels, const PlotSettings& s) {
    ax2.grid(s.grid_DOS);
    ax2.set_tick_labels_visible(Axis::y, s.ticks_energy_DOS);
    ax2.set_tick_labels_visible(Axis::x, s.ticks_DOS);
    const double left = two_channels ? -max_dos : 0;
    ax2.plot({left - dos_zero_line_overhang, max_dos + dos_zero_line_overhang}, {0, 0},
             line_style(black, thick_line));
    add_legend(ax2, s);
}

}  // namespace

BandPlot build_band_plot(const LoadResult& loaded, const PlotSettings& s,
                         const BandPlotOptions& o) {
    // The view the settings choose (the Load itself with the built-in settings, not copied;
    // the view lives only while the figure is built, which copies what it draws) and the spin
    // channels drawn: spin up and spin down for both channels of a spin-polarised run, else one.
    ViewOptions view_choice = view_options(s);
    view_choice.groups = o.groups;
    const auto view =
        load_view(std::shared_ptr<const LoadResult>(std::shared_ptr<void>(), &loaded), view_choice);
    const auto channels = spin_channels(view, o.spin);
    const bool two_channels = channels.size() == 2;
    const LoadResult& load = *channels.front();
    check_projection_choice(load, o);

    BandPlot p = empty_panels(s);
    const Color band_color = Color::rgb(s.color[0], s.color[1], s.color[2]);
    const bool projections = o.elemental_on_bands || o.orbital_on_bands || o.groups_on_bands;
    const double band_width = projections ? thick_line : default_line_width;
    const double max_dos =
        o.max_dos_auto || s.dos_scale_auto ? drawn_dos_maximum(channels, o) : o.max_dos;
    std::vector<DosSide> sides;
    std::vector<BandChannel> bands;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const bool down = two_channels && i == 1;
        sides.push_back(DosSide{channels[i].get(), down});
        bands.push_back(BandChannel{channels[i].get(),
                                    down ? spin_down_dashes(band_width) : std::vector<double>{}});
    }

    // In drawing order: the frames, the total DOS, the bands (spin up, then spin down dashed),
    // the DOS curves, the Fermi level and the legends.
    if (p.ax1) band_axes_frame(*p.ax1, load, s, o);
    if (p.ax2) dos_axes_with_total(*p.ax2, sides, max_dos, p.ax1 != nullptr, s, o);
    if (p.ax1 && o.fat_bands) fat_bands(*p.ax1, bands, o);
    if (p.ax1 && projections) projection_step(p, bands, s, o);
    if (p.ax1 && !projections) plain_bands(*p.ax1, bands, band_color);
    const Color spin_color = projections ? black : band_color;
    if (p.ax2) {
        if (!load.group_names.empty())
            plot_gDOS(*p.ax2, sides, s, o);
        else if (o.dos_choice == DosChoice::elemental)
            plot_pDOS(*p.ax2, sides, s, o);
        else if (o.dos_choice == DosChoice::orbital)
            plot_oDOS(*p.ax2, sides, s);
        if (two_channels) spin_entries(*p.ax2, spin_color, band_width);
    }
    if (p.ax1) {
        p.ax1->plot({0, 1}, {0, 0}, line_style(black, thick_line));
        p.ax1->set_tick_labels_visible(Axis::y, s.ticks_energy);
        p.ax1->set_tick_labels_visible(Axis::x, s.ticks_wavevector);
    }
    if (p.ax2) {
        finish_dos_axes(*p.ax2, max_dos, two_channels, s);
    } else if (two_channels || o.fat_bands) {
        // The bands alone: their own legend says which lines are which channel, and which
        // colour which group.
        if (two_channels) spin_entries(*p.ax1, spin_color, band_width);
        add_legend(*p.ax1, s);
    }
    if (p.ax1 && p.ax2) p.fig->share_y(*p.ax1, *p.ax2);
    fit_outside_legends(*p.fig);
    return p;
}

}  // namespace orvalis
