// The figure's options beyond the first design and the faults mended with them: band lines
// broken where the path breaks, both spin channels (dashed spin down, mirrored DOS), the
// maximum DOS from the data, one-panel figures, the view the settings choose, and a legend
// that stays inside its axes.
#include <gtest/gtest.h>

#include <filesystem>

#include "../analysis/procar_builder.hpp"
#include "../temp_folder.hpp"
#include "analysis/contcar.hpp"
#include "analysis/dos_smeared.hpp"
#include "analysis/load_view.hpp"
#include "band_plot_fixture.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/main_layout.hpp"
#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/render.hpp"

using namespace orvalis;
using namespace orvalis::figure;
using test::collections_of;
using test::lines_of;
using test::LoadShape;
using test::options;
using test::small_load;
using test::spin_load;

namespace {

std::vector<const Fill*> fills_of(const Axes& ax) {
    return test::artists_of<Fill>(ax, ArtistKind::fill);
}

// The band lines of the band axes: every line but the grey tick lines and the zero line.
std::vector<const Line*> band_lines(const BandPlot& p) {
    auto all = lines_of(*p.ax1);
    const std::size_t ticks = p.ax1->axis(Axis::x).fixed_ticks->size();
    return {all.begin() + static_cast<std::ptrdiff_t>(ticks), all.end() - 1};
}

std::vector<std::string> legend_texts(const Axes& ax) {
    std::vector<std::string> out;
    for (const auto& e : ax.legend_state()->entries) out.push_back(e.text);
    return out;
}

std::vector<double> negated(std::vector<double> v) {
    for (double& x : v) x = -x;
    return v;
}

// Whether a stroke of `xs` leads from a point at or before `before` to one at or after `after`.
bool joins_across(const std::vector<double>& xs, double before, double after) {
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
        if (xs[i] <= before && xs[i + 1] >= after) return true;
    return false;
}

LoadResult load_folder(const std::string& folder) {
    return load_electronic_properties(folder, read_species_names(folder + "/CONTCAR"),
                                      EnergyWindow{});
}

}  // namespace

// The path breaks after k-point 5 (a tick such as "X|M"): no band stroke leads from one run
// into the next, and every k-point is still drawn where it was.
TEST(BandPlotPathBreaks, NoStrokeJoinsTheRunsOfThePath) {
    LoadResult load = small_load();
    load.breaks = {5};
    const double last_of_first = load.Band.kpts[4], first_of_second = load.Band.kpts[5];

    BandPlot plain = build_band_plot(load, PlotSettings{}, options());
    auto bands = band_lines(plain);
    ASSERT_EQ(bands.size(), 4u);  // two bands, two runs each
    std::vector<double> drawn;
    for (const Line* l : bands) {
        EXPECT_FALSE(joins_across(l->x, last_of_first, first_of_second));
        drawn.insert(drawn.end(), l->x.begin(), l->x.end());
    }
    EXPECT_EQ(bands[0]->x, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5}));
    EXPECT_EQ(bands[1]->y.front(), load.Band.energy(0, 5));
    EXPECT_EQ(drawn.size(), 2 * load.Band.nk());

    BandPlot coloured = build_band_plot(load, PlotSettings{}, options(1, true));
    for (const LineCollection* c : collections_of(*coloured.ax1)) {
        ASSERT_EQ(c->starts.size(), 8u);  // 9 segments less the one across the break
        EXPECT_EQ(c->colors.size(), 8u);
        for (std::size_t i = 0; i < c->starts.size(); ++i)
            EXPECT_FALSE(c->starts[i].x <= last_of_first && c->ends[i].x >= first_of_second);
    }
}

TEST(BandPlotPathBreaks, TheExampleFolderBreaksAtItsJump) {
    const std::string folder = std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl";
    const LoadResult load = load_folder(folder);
    ASSERT_EQ(load.breaks.size(), 1u);
    const std::size_t b = load.breaks[0];
    BandPlot p = build_band_plot(load, PlotSettings{}, options());
    auto bands = band_lines(p);
    EXPECT_EQ(bands.size(), 2 * load.Band.nb());
    for (const Line* l : bands)
        EXPECT_FALSE(joins_across(l->x, load.Band.kpts[b - 1], load.Band.kpts[b]));
}

// Both channels: spin-up bands solid, spin-down bands dashed; the DOS of spin down mirrored to
// the left of zero, dashed, on an axis from minus to plus the maximum DOS; the legend says
// which is which.
TEST(BandPlotSpin, BothChannelsDashedAndMirrored) {
    const LoadResult load = spin_load();
    const LoadResult& down = *load.spin_down;
    BandPlot p = build_band_plot(load, PlotSettings{}, options(2));

    auto bands = band_lines(p);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_TRUE(bands[0]->dashes.empty());
    EXPECT_TRUE(bands[1]->dashes.empty());
    EXPECT_FALSE(bands[2]->dashes.empty());
    EXPECT_EQ(bands[2]->dashes, bands[3]->dashes);
    EXPECT_EQ(bands[1]->y.front(), load.Band.energy(1, 0));
    EXPECT_EQ(bands[3]->y.front(), down.Band.energy(1, 0));

    const Axes& dos = *p.ax2;
    EXPECT_EQ(dos.xlim(), std::make_pair(-2.0, 2.0));
    auto fills = fills_of(dos);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->x, load.DOS.totDOS_DOS);
    EXPECT_EQ(fills[1]->x, negated(down.DOS.totDOS_DOS));
    EXPECT_EQ(fills[1]->face, fills[0]->face);

    // Curves in drawing order: total up, total down, then each species up and down.
    auto lines = lines_of(dos);
    ASSERT_EQ(lines.size(), 6u + 2u + 1u);  // curves, two legend entries, zero line
    const std::vector<std::vector<double>> want_x = {
        load.DOS.totDOS_DOS,          negated(down.DOS.totDOS_DOS), load.partial_DOS[0],
        negated(down.partial_DOS[0]), load.partial_DOS[1],          negated(down.partial_DOS[1])};
    for (std::size_t i = 0; i < want_x.size(); ++i) {
        EXPECT_EQ(lines[i]->x, want_x[i]) << i;
        EXPECT_EQ(lines[i]->y, load.DOS.energy_DOS) << i;
        EXPECT_EQ(lines[i]->dashes.empty(), i % 2 == 0) << i;
        EXPECT_EQ(lines[i]->label.empty(), i % 2 == 1) << i;
        if (i % 2) {
            EXPECT_EQ(lines[i]->color, lines[i - 1]->color) << i;
        }
    }
    EXPECT_EQ(lines.back()->x, (std::vector<double>{-2.5, 2.5}));  // the zero line

    EXPECT_EQ(legend_texts(dos),
              (std::vector<std::string>{"Total DOS", "Ga", "As", "Spin up", "Spin down"}));
    const auto& entries = dos.legend_state()->entries;
    EXPECT_TRUE(entries[3].dashes.empty());
    EXPECT_EQ(entries[4].dashes, bands[2]->dashes);

    // Projection colours: one dashed collection per spin-down band after the solid ones.
    BandPlot q = build_band_plot(load, PlotSettings{}, options(1, true));
    auto coloured = collections_of(*q.ax1);
    ASSERT_EQ(coloured.size(), 4u);
    EXPECT_TRUE(coloured[1]->dashes.empty());
    EXPECT_FALSE(coloured[2]->dashes.empty());
    EXPECT_EQ(coloured[3]->starts[0].y, down.Band.energy(1, 0));
}

// One channel chosen draws as a Load of one channel; a Load of one channel has no spin down.
TEST(BandPlotSpin, OneChannelChosenDrawsAsARunWithOneChannel) {
    const LoadResult load = spin_load();
    struct Case {
        SpinChoice spin;
        const LoadResult* alone;
    };
    LoadResult up_alone = load, down_alone = *load.spin_down;
    up_alone.spin_down.reset();
    up_alone.spins = down_alone.spins = 1;
    for (const Case& c : {Case{SpinChoice::up, &up_alone}, Case{SpinChoice::down, &down_alone}}) {
        BandPlotOptions o = options(2);
        o.spin = c.spin;
        BandPlot chosen = build_band_plot(load, PlotSettings{}, o);
        BandPlot alone = build_band_plot(*c.alone, PlotSettings{}, options(2));
        EXPECT_EQ(render_image(*chosen.fig).data, render_image(*alone.fig).data);
        EXPECT_EQ(chosen.ax2->xlim(), std::make_pair(-0.0005, 2.0));
        EXPECT_EQ(legend_texts(*chosen.ax2), (std::vector<std::string>{"Total DOS", "Ga", "As"}));
        for (const Line* l : lines_of(*chosen.ax1)) EXPECT_TRUE(l->dashes.empty());
    }
    BandPlotOptions down = options();
    down.spin = SpinChoice::down;
    EXPECT_THROW(build_band_plot(small_load(), PlotSettings{}, down), Error);
}

// A two-channel folder written as VASP writes it draws through the whole Load.
TEST(BandPlotSpin, TwoChannelFolderThroughTheLoad) {
    test::TempFolder f;
    test::ProcarSpec band_up, band_down, dos_up, dos_down;
    band_up.nk = band_down.nk = 4;
    dos_up.nk = dos_down.nk = 3;
    dos_up.energy = [](int i, int j) { return -1.5 + j + 0.25 * i; };
    dos_down.energy = [](int i, int j) { return -1.2 + j + 0.25 * i; };
    dos_down.projection = [](int, int, int, int c) { return 5.0 + c; };  // spin down the larger
    f.write("PROCAR_band", test::spin_procar_text(band_up, band_down));
    f.write("PROCAR_DOS", test::spin_procar_text(dos_up, dos_down));
    for (const auto& [name, text] : test::gaas_path_files()) f.write(name, text);
    const LoadResult load = load_folder(f.path());
    ASSERT_TRUE(load.spin_down);

    BandPlotOptions o = options(3);
    o.max_dos_auto = true;
    BandPlot p = build_band_plot(load, PlotSettings{}, o);
    std::size_t dashed = 0;
    for (const Line* l : band_lines(p)) dashed += !l->dashes.empty();
    EXPECT_EQ(dashed, load.spin_down->Band.nb());
    // The automatic maximum looks at both channels' curves.
    std::vector<const std::vector<double>*> curves;
    for (const LoadResult* ch : {&load, load.spin_down.get()}) {
        curves.push_back(&ch->DOS.totDOS_DOS);
        for (const auto& c : ch->orbital_DOS) curves.push_back(&c);
    }
    const double top = auto_dos_maximum(load.DOS.energy_DOS, curves, -5, 5);
    curves.resize(1 + load.orbital_DOS.size());  // spin up alone
    EXPECT_GT(top, auto_dos_maximum(load.DOS.energy_DOS, curves, -5, 5));
    EXPECT_EQ(p.ax2->xlim(), std::make_pair(-top, top));
    EXPECT_NO_THROW(render_image(*p.fig));
}

// "auto": 1.1 times the largest DOS drawn inside the energy window shown.
TEST(BandPlotMaximumDos, AutoFromTheCurvesDrawnInTheWindow) {
    struct Case {
        const char* name;
        bool spin;
        int dos_choice;
        double emin;
        bool from_settings;
        double want;
    };
    const Case cases[] = {
        {"total, whole window", false, 1, -5, false, 1.1 * 1.2},
        {"the peak at -1 eV outside the window", false, 1, -0.5, false, 1.1 * 0.5},
        {"orbital curves too", false, 3, -0.5, true, 1.1 * 0.5},
        {"both channels", true, 2, -0.5, false, 1.1 * 1.5},
    };
    for (const Case& c : cases) {
        BandPlotOptions o = options(c.dos_choice);
        o.min_energy = c.emin;
        PlotSettings s;
        (c.from_settings ? s.dos_scale_auto : o.max_dos_auto) = true;
        BandPlot p = build_band_plot(c.spin ? spin_load() : small_load(), s, o);
        const double lo = c.spin ? -c.want : -0.0005;
        EXPECT_DOUBLE_EQ(p.ax2->xlim().first, lo) << c.name;
        EXPECT_DOUBLE_EQ(p.ax2->xlim().second, c.want) << c.name;
        EXPECT_DOUBLE_EQ(lines_of(*p.ax2).back()->x.back(), c.want + 0.5) << c.name;
    }
}

// "bands" and "dos": one panel filling the figure, with its labels.
TEST(BandPlotPanels, OnePanelFillsTheFigure) {
    const Rect whole = one_panel_layout().cell(0);
    EXPECT_DOUBLE_EQ(whole.x0, 0.1);
    EXPECT_DOUBLE_EQ(whole.x1, 0.95);
    EXPECT_EQ(whole.y0, main_layout().cell(0).y0);
    EXPECT_EQ(whole.y1, main_layout().cell(0).y1);

    PlotSettings s;
    s.panels = "bands";
    BandPlot bands = build_band_plot(small_load(), s, options(2, true));
    EXPECT_EQ(bands.ax2, nullptr);
    ASSERT_NE(bands.ax1, nullptr);
    EXPECT_EQ(bands.ax1->cell(), whole);
    EXPECT_EQ(bands.ax1->axis(Axis::x).label->first, "Wavevector $k$");
    EXPECT_EQ(bands.ax1->axis(Axis::y).label->first, "$E-E_F$ / eV");
    EXPECT_EQ(bands.fig->axes().size(), 4u);  // with the colour legend row above the bands
    EXPECT_FALSE(bands.ax1->legend_state());

    // Both channels on the bands alone: the band axes carry the spin legend.
    BandPlot spin_bands = build_band_plot(spin_load(), s, options());
    EXPECT_EQ(legend_texts(*spin_bands.ax1), (std::vector<std::string>{"Spin up", "Spin down"}));

    s.panels = "dos";
    BandPlot dos = build_band_plot(small_load(), s, options(2, true));
    EXPECT_EQ(dos.ax1, nullptr);
    EXPECT_EQ(dos.ax3, nullptr);
    ASSERT_NE(dos.ax2, nullptr);
    EXPECT_EQ(dos.fig->axes().size(), 1u);
    EXPECT_EQ(dos.ax2->cell(), whole);
    EXPECT_EQ(dos.ax2->axis(Axis::x).label->first, "Projected DOS");
    ASSERT_TRUE(dos.ax2->axis(Axis::y).label);
    EXPECT_EQ(dos.ax2->axis(Axis::y).label->first, "$E-E_F$ / eV");
    EXPECT_EQ(dos.ax2->axis(Axis::y).label->second.size_pt, s.size_band_y);
    EXPECT_EQ(legend_texts(*dos.ax2), (std::vector<std::string>{"Total DOS", "Ga", "As"}));
    s.label_energy = false;
    EXPECT_FALSE(build_band_plot(small_load(), s, options()).ax2->axis(Axis::y).label);
}

// The settings choose the view: true distances along the path and the smeared DOS per eV; the
// built-in settings draw the Load's own numbers.
TEST(BandPlotView, TrueDistanceAndSmearedDosFromTheSettings) {
    const std::string folder = std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl";
    const auto load = std::make_shared<const LoadResult>(load_folder(folder));

    BandPlot plain = build_band_plot(*load, PlotSettings{}, options(2));
    EXPECT_EQ(*plain.ax1->axis(Axis::x).fixed_ticks, load->distance);
    EXPECT_EQ(lines_of(*plain.ax2)[0]->x, load->DOS.totDOS_DOS);
    EXPECT_EQ(plain.ax2->axis(Axis::x).label->first, "Projected DOS");

    PlotSettings s;
    s.kaxis = "distance";
    s.dos_mode = "smeared";
    s.dos_sigma = 0.1;
    const auto view = load_view(load, view_options(s));
    ASSERT_NE(view->distance, load->distance);
    BandPlot p = build_band_plot(*load, s, options(1));
    EXPECT_EQ(*p.ax1->axis(Axis::x).fixed_ticks, view->distance);
    EXPECT_EQ(*p.ax1->axis(Axis::x).fixed_labels, view->ticks);
    const Line* first_band = band_lines(p).front();
    EXPECT_EQ(first_band->x.front(), 0.0);  // the first point at 0 on the true-distance axis
    EXPECT_EQ(first_band->x, std::vector<double>(view->Band.kpts.begin(),
                                                 view->Band.kpts.begin() + first_band->x.size()));
    EXPECT_EQ(lines_of(*p.ax2)[0]->x, view->DOS.totDOS_DOS);
    EXPECT_EQ(p.ax2->axis(Axis::x).label->first, "DOS / states eV$^{-1}$");
    EXPECT_EQ(build_band_plot(*load, s, options(3)).ax2->axis(Axis::x).label->first,
              "Projected DOS / states eV$^{-1}$");
}

// Ten legend entries (MoS2's nine orbital columns and the total) beside the DOS axes of the
// screen figure, the legend chosen inside: it stays inside its axes, off their labels, in a
// readable font; on the 12 x 8 inch saved figure it keeps its 18 points.
TEST(BandPlotLegend, TenEntriesStayInsideTheDosAxes) {
    const LoadShape mos2{{"Mo", "S"}, {"s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"}};
    PlotSettings inside;
    inside.legend = "inside";
    BandPlot p = build_band_plot(small_load(mos2), inside, options(3));
    ASSERT_EQ(p.ax2->legend_state()->entries.size(), 10u);
    auto placed = legend_placement(*p.fig, *p.ax2);
    ASSERT_TRUE(placed);
    const Rect box = p.ax2->box_on(850, 500);
    EXPECT_GE(placed->frame.x0, box.x0);
    EXPECT_LE(placed->frame.x1, box.x1);
    EXPECT_GE(placed->frame.y0, box.y0);
    EXPECT_LE(placed->frame.y1, box.y1);
    EXPECT_GE(placed->font_size_pt, 14);
    EXPECT_LE(placed->font_size_pt, 18);

    p.fig->set_size_inches(12, 8);
    auto saved = legend_placement(*p.fig, *p.ax2);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->font_size_pt, 18);
    EXPECT_EQ(saved->columns, 1);
    // Rows about 1.4 em apart: ten rows and the border in 10 x 1.4 em + 0.8 em, less one gap.
    const double em = 18 * 100 / 72.0;
    EXPECT_NEAR(saved->frame.height(), (10 * 1.4 - 0.3 + 0.8) * em, 0.3 * em);
}
