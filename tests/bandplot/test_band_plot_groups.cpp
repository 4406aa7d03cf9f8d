// The figure with projection groups: one DOS curve per group, bands coloured by 2 or 3 groups,
// fat bands; and the legend settings, the shared energy axis and the saved size.
#include <gtest/gtest.h>

#include <cmath>

#include "../temp_folder.hpp"
#include "analysis/dos_histogram.hpp"
#include "band_plot_fixture.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/figure_export.hpp"
#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/render.hpp"

using namespace orvalis;
using namespace orvalis::figure;
using test::collections_of;
using test::lines_of;
using test::texts_of;

namespace {

// small_load() (Ga and As, one ion each, columns s p d) with the full projections: on the band
// record band 0 lies on Ga's d column (1.0 at its first k-point, falling by 0.1 a k-point),
// band 1 on As's p column (0.5 throughout); the DOS record holds two states, at -1 and 1 eV,
// on the grid -1.999 ... 2.001 eV.
LoadResult grouped() {
    LoadResult r = test::small_load();
    r.species_counts = {1, 1};
    r.window = {-2, 3, 1};
    r.list_energy = {"-2", "3", "1"};
    Energy& band = r.Band;
    band.projections = Array4(2, 10, 2, 3);
    for (std::size_t k = 0; k < 10; ++k) {
        band.projections(0, k, 0, 2) = 1.0 - 0.1 * static_cast<double>(k);
        band.projections(1, k, 1, 1) = 0.5;
    }
    Energy& dos = r.DOS;
    dos.energy = Array2(2, 1);
    dos.energy(0, 0) = -1;
    dos.energy(1, 0) = 1;
    dos.weight = {1};
    dos.projections = Array4(2, 1, 2, 3);
    dos.projections(0, 0, 0, 2) = 0.8;
    dos.projections(1, 0, 1, 1) = 0.6;
    r.Energy_DOS = dos.energy_DOS = dos_energy_grid(-2, 3, 1);
    return r;
}

BandPlotOptions with_groups(const char* text, const LoadResult& load) {
    BandPlotOptions o;
    o.groups =
        parse_projection_groups(text, load.species, load.species_counts, load.Band.orbital_names);
    return o;
}

const Line* labelled(const Axes& ax, const std::string& label) {
    for (const Line* l : lines_of(ax))
        if (l->label == label) return l;
    return nullptr;
}

std::vector<const Ribbons*> ribbons_of(const Axes& ax) {
    return test::artists_of<Ribbons>(ax, ArtistKind::ribbons);
}

void expect_color(const Color& got, const Color& want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-4) << what;
    EXPECT_NEAR(got.g, want.g, 1e-4) << what;
    EXPECT_NEAR(got.b, want.b, 1e-4) << what;
}

}  // namespace

TEST(BandPlotGroups, OneDosCurvePerGroupAfterTheTotal) {
    const LoadResult load = grouped();
    // The groups take the place of the species curves that the DOS choice asks for.
    BandPlotOptions o = with_groups("Ga.d, As.p+s", load);
    o.dos_choice = DosChoice::elemental;
    BandPlot p = build_band_plot(load, PlotSettings{}, o);
    std::vector<std::string> entries;
    for (const auto& e : p.ax2->legend_state()->entries) entries.push_back(e.text);
    EXPECT_EQ(entries, (std::vector<std::string>{"Total DOS", "Ga.d", "As.p+s"}));
    const Line* ga = labelled(*p.ax2, "Ga.d");
    const Line* as = labelled(*p.ax2, "As.p+s");
    ASSERT_TRUE(ga && as);
    // The state at -1 eV (projection 0.8) in the bin centred at -0.999, at 1 eV in 1.001's.
    EXPECT_EQ(ga->x, (std::vector<double>{0, 0.8, 0, 0, 0}));
    EXPECT_EQ(as->x, (std::vector<double>{0, 0, 0, 0.6, 0}));
    EXPECT_EQ(ga->y, load.Energy_DOS);
    expect_color(ga->color, named_color("red"), "first group");
    expect_color(as->color, named_color("green"), "second group");
    EXPECT_EQ(ga->width_pt, 2);
    EXPECT_EQ(p.ax2->axis(Axis::x).label->first, "Projected DOS");
    // A Load without the full projections is refused, naming the file.
    LoadResult bare = grouped();
    bare.DOS.projections = Array4();
    EXPECT_THROW(build_band_plot(bare, PlotSettings{}, with_groups("Ga", bare)), Error);
}

TEST(BandPlotGroups, TwoOrThreeGroupsColourTheBandsLikeSpecies) {
    const LoadResult load = grouped();
    PlotSettings s;  // the scheme "red-blue"
    BandPlotOptions o = with_groups("Ga.d,As.p", load);
    o.groups_on_bands = true;
    BandPlot p = build_band_plot(load, s, o);
    auto bands = collections_of(*p.ax1);
    ASSERT_EQ(bands.size(), 2u);
    expect_color(bands[0]->colors.front(), Color::rgb(1, 0, 0), "band on Ga.d");
    expect_color(bands[1]->colors.front(), Color::rgb(0, 0, 1), "band on As.p");
    auto left = texts_of(*p.ax4), right = texts_of(*p.ax5);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->text, "Ga.d");
    EXPECT_EQ(left[0]->anchor, 1);  // ends where a species name starts, clear of the bar
    EXPECT_EQ(right[0]->text, "As.p");
    expect_color(right[0]->style.color, named_color("blue"), "right label");
    EXPECT_EQ(p.ax3->ylim(), std::make_pair(200.0, 240.0));
    // The DOS curves take the colours of the bands.
    expect_color(labelled(*p.ax2, "As.p")->color, named_color("blue"), "DOS of As.p");

    BandPlotOptions three = with_groups("Ga.d,As.p,#1-2.s", load);
    three.groups_on_bands = true;
    BandPlot t = build_band_plot(load, s, three);
    EXPECT_EQ(texts_of(*t.ax3).at(0)->text, "Ga.d");    // red, at the top
    EXPECT_EQ(texts_of(*t.ax4).at(0)->text, "#1-2.s");  // blue
    EXPECT_EQ(texts_of(*t.ax5).at(0)->text, "As.p");    // green
    expect_color(collections_of(*t.ax1)[1]->colors.front(), Color::rgb(0, 1, 0), "As.p green");

    for (const char* text : {"Ga", "Ga,As,#1,#2"}) {
        BandPlotOptions wrong = with_groups(text, load);
        wrong.groups_on_bands = true;
        try {
            build_band_plot(load, s, wrong);
            ADD_FAILURE() << text << " accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("need 2 or 3 groups"), std::string::npos)
                << e.what();
        }
    }
}

TEST(BandPlotGroups, FatBandsAreTranslucentBandsScaledToTheWindow) {
    LoadResult load = grouped();
    load.breaks = {5};  // a new run of the path at the sixth k-point
    BandPlotOptions o = with_groups("Ga.d,As.p", load);
    o.fat_bands = true;
    BandPlot p = build_band_plot(load, PlotSettings{}, o);
    // The plain bands stay, one line per band and run.
    EXPECT_EQ(collections_of(*p.ax1).size(), 0u);
    auto fat = ribbons_of(*p.ax1);
    ASSERT_EQ(fat.size(), 2u);
    EXPECT_EQ(fat[0]->label, "Ga.d");
    expect_color(fat[0]->face, curve_color(0), "first group");
    expect_color(fat[1]->face, curve_color(1), "second group");
    EXPECT_DOUBLE_EQ(fat[0]->face.a, fat_band_alpha);
    // Two bands x two runs each.
    ASSERT_EQ(fat[0]->ribbons.size(), 4u);
    // The largest projection in the window, 1.0 (band 0 at its first k-point, -1.25 eV), is
    // 0.1 of the 10 eV window wide on each side; 0.5 half as much.
    const Ribbon& first = fat[0]->ribbons[0];
    EXPECT_EQ(first.x.size(), 5u);
    EXPECT_DOUBLE_EQ(first.hi[0] - load.Band.energy(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(load.Band.energy(0, 0) - first.lo[0], 1.0);
    EXPECT_NEAR(first.hi[4] - first.lo[4], 2 * 0.6, 1e-12);
    const Ribbon& as_band = fat[1]->ribbons[1];  // As.p on band 1, first run
    EXPECT_NEAR(as_band.hi[0] - as_band.lo[0], 1.0, 1e-12);
    EXPECT_EQ(fat[1]->ribbons[0].hi, fat[1]->ribbons[0].lo);  // band 0 has no As p
    // Without groups, or with another colouring, fat bands are refused.
    BandPlotOptions none;
    none.fat_bands = true;
    EXPECT_THROW(build_band_plot(load, PlotSettings{}, none), Error);
    o.elemental_on_bands = true;
    EXPECT_THROW(build_band_plot(load, PlotSettings{}, o), Error);
    // Drawn, the band of Ga.d shows its colour beside the line.
    o.elemental_on_bands = false;
    p = build_band_plot(load, PlotSettings{}, o);
    RasterImage img = render_image(*p.fig);
    const Affine t = p.ax1->data_to_device(850, 500);
    const Point beside = t.apply({load.Band.kpts[0] + 0.02, load.Band.energy(0, 0) - 0.7});
    const std::uint32_t v = img.pixel(int(beside.x), int(beside.y));
    EXPECT_GT(int((v >> 16) & 0xFF), 200);  // red
    EXPECT_LT(int((v >> 8) & 0xFF), 200);   // lightened, not white
}

TEST(BandPlotGroups, LegendSettingsAndTheSharedEnergyAxis) {
    const LoadResult load = test::small_load();
    PlotSettings s;
    BandPlot p = build_band_plot(load, s, BandPlotOptions{});
    ASSERT_TRUE(p.ax2->legend_state());
    EXPECT_EQ(p.ax2->legend_state()->location, LegendLocation::best);
    EXPECT_EQ(p.ax2->legend_state()->style.size_pt, 18);
    EXPECT_EQ(p.fig->y_shared_with(*p.ax1), std::vector<Axes*>{p.ax2});

    s.legend = "none";
    EXPECT_FALSE(build_band_plot(load, s, BandPlotOptions{}).ax2->legend_state());
    s.legend = "outside";
    s.legend_size = 11;
    BandPlot out = build_band_plot(load, s, BandPlotOptions{});
    EXPECT_EQ(out.ax2->legend_state()->style.size_pt, 11);
    auto placed = legend_placement(*out.fig, *out.ax2);
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->outside);
    EXPECT_LE(placed->frame.x1, 850);  // the figure made room for it
    EXPECT_LT(out.ax2->cell().x1, out.ax2->layout_cell().x1);
}

TEST(FigureExport, SavedSizeIsChosen) {
    test::TempFolder dir;
    PlotSettings s;
    s.legend = "outside";
    auto fig = build_band_plot(test::small_load(), s, BandPlotOptions{}).fig;
    save_figure_file(*fig, dir.file("small.png"), 100, nullptr, figure_size_from_entries("6", "4"));
    EXPECT_EQ(test::png_size(test::read_all(dir.file("small.png"))), std::make_pair(600, 400));
    // Laid out again for the new size: the legend outside ends inside the page.
    auto placed = legend_placement(*fig, *fig->axes()[1], 100);
    ASSERT_TRUE(placed);
    EXPECT_LE(placed->frame.x1, 600);
    for (auto [w, h] : {std::pair{"0", "4"}, std::pair{"6", "abc"}, std::pair{"51", "4"}}) {
        try {
            figure_size_from_entries(w, h);
            ADD_FAILURE() << w << " x " << h << " accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("size"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(save_figure_file(*fig, dir.file("x.png"), 100, nullptr, FigureSize{0, 4}), Error);
}
