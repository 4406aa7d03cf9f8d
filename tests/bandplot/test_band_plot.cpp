// The full band-structure and DOS figure: what is drawn where, in which colour and order, read
// from the figure's model and, where it matters, from its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>

#include "analysis/contcar.hpp"
#include "band_plot_fixture.hpp"
#include "bandplot/band_plot.hpp"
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
using test::texts_of;

namespace {

// Hands back the first line whose label matches exactly, in the order lines_of lists them, or null
// when none does. Callers assert on the result before they dereference it.
const Line* labelled(const Axes& ax, const std::string& label) {
    for (const Line* l : lines_of(ax))
        if (l->label == label) return l;
    return nullptr;
}

// Compares the three channels within 1e-4, so a colour that went through arithmetic or a narrower
// number type still matches. Alpha is not compared. The text in what names the case, because a
// failure here is reported inside this helper and not at the calling line.
void expect_color(const Color& got, const Color& want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-4) << what;
    EXPECT_NEAR(got.g, want.g, 1e-4) << what;
    EXPECT_NEAR(got.b, want.b, 1e-4) << what;
}

// Channels as whole numbers from 0 to 255, so tests can add and compare them directly.
struct Rgb {
    int r, g, b;
};
Rgb rgb_at(const RasterImage& img, Point p) {
    // Flooring gives the pixel that contains the device point. The packed word holds red in bits
    // 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is dropped, so 0xFFB3B3B3 reads
    // as 179, 179, 179.
    std::uint32_t v =
        img.pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

}  // namespace

// Checks the orientation twice: first in the model, where DOS must be the x value and energy the y
// value of a curve, then in rendered pixels, where the fill must end at the curve.
TEST(BandPlot, DosGrowsToTheRightLevelWithTheBands) {
    PlotSettings s;
    s.grid_DOS = false;  // keep the pixels of the DOS axes free of grid lines
    BandPlotOptions o = options();
    // The window and the DOS maximum pin the limits of both axes, so the data points probed
    // further down have known places in the image.
    o.min_energy = -5;
    o.max_energy = 5;
    o.max_dos = 2;
    BandPlot p = build_band_plot(small_load(), s, o);

    // The DOS axis starts slightly below zero, at -0.0005 and not at 0. Both energy axes must have
    // identical limits, or a band and its DOS peak would no longer stand at the same height.
    EXPECT_EQ(p.ax2->xlim(), std::make_pair(-0.0005, 2.0));
    EXPECT_EQ(p.ax2->ylim(), std::make_pair(-5.0, 5.0));
    EXPECT_EQ(p.ax1->xlim(), std::make_pair(0.0, 1.0));
    EXPECT_EQ(p.ax1->ylim(), std::make_pair(-5.0, 5.0));

    // The total DOS of 1.2 at -1 eV stands 1.2 right of the axis at -1.
    const Line* total = labelled(*p.ax2, "Total DOS");
    ASSERT_NE(total, nullptr);
    // Index 1 is the second sample of the curve; a plot with the axes swapped would have -1 here
    // and 1.2 in y.
    EXPECT_DOUBLE_EQ(total->x[1], 1.2);
    EXPECT_DOUBLE_EQ(total->y[1], -1);

    // The DOS zero line: horizontal at 0 from -0.5 to 2.5.
    const Line* zero = lines_of(*p.ax2).back();
    // Taking the last line relies on the zero line being added after the DOS curves. It reaches
    // past both x limits, -0.0005 and 2, so it crosses the full width of the axes.
    EXPECT_EQ(zero->x, (std::vector<double>{-0.5, 2.5}));
    EXPECT_EQ(zero->y, (std::vector<double>{0, 0}));
    EXPECT_EQ(zero->width_pt, 2);

    // In pixels: grey fill between the axis and the tip, white beyond it.
    RasterImage img = render_image(*p.fig);
    // The mapping depends on the size of the rendered image, so it is asked for after rendering
    // and with that image's own width and height.
    Affine dev = p.ax2->data_to_device(img.width, img.height);
    // DOS 0.6 is halfway between the axis and the tip at 1.2, well inside the fill. A value of 179
    // out of 255 is a grey of about 0.7.
    Rgb fill = rgb_at(img, dev.apply({0.6, -1}));
    EXPECT_EQ(fill.r, 179);
    EXPECT_EQ(fill.g, 179);
    // So close to the tip the pixel may show fill or curve, so the test sets just an upper bound:
    // below 200 means it is not white background.
    Rgb at_tip = rgb_at(img, dev.apply({1.19, -1}));
    EXPECT_LT(at_tip.r, 200);
    for (double x : {1.3, 1.5, 1.8}) {
        Rgb beyond = rgb_at(img, dev.apply({x, -1}));
        // A channel is at most 255, so a sum of 765 is reached by pure white alone.
        EXPECT_EQ(beyond.r + beyond.g + beyond.b, 3 * 255) << "at DOS " << x;
    }
}

TEST(BandPlot, HighSymmetryTicksAreGreyLinesWithFormulaLabels) {
    PlotSettings s;
    BandPlotOptions o = options();
    o.min_energy = -3;
    o.max_energy = 2;
    BandPlot p = build_band_plot(small_load(), s, o);

    const AxisState& x = p.ax1->axis(Axis::x);
    // Ticks and labels are optional values; both must be present before the dereferences below.
    ASSERT_TRUE(x.fixed_ticks && x.fixed_labels);
    // The third tick carries two point names joined by a bar, because two path segments meet at
    // 0.6. Positions and labels are parallel lists, so they must keep the same length and order.
    EXPECT_EQ(*x.fixed_ticks, (std::vector<double>{0, 0.3, 0.6, 1}));
    EXPECT_EQ(*x.fixed_labels, (std::vector<std::string>{"$\\Gamma$", "X", "M$\\mid$ R", "X"}));
    EXPECT_EQ(x.tick_style.size_pt, 14);

    // Lines come back in drawing order: indices 0 to 3 are the tick lines, 4 and 5 the bands, 6
    // the zero line. The count is asserted first because the checks below index by these
    // positions.
    auto lines = lines_of(*p.ax1);
    ASSERT_EQ(lines.size(), 4u + 2u + 1u);  // tick lines, two bands, zero line
    for (int i = 0; i < 4; ++i) {
        // Both x values equal the tick position, which makes the line vertical, and y runs over
        // the whole energy window from -3 to 2.
        EXPECT_EQ(lines[i]->x, std::vector<double>(2, (*x.fixed_ticks)[i]));
        EXPECT_EQ(lines[i]->y, (std::vector<double>{-3, 2}));
        expect_color(lines[i]->color, named_color("grey"), "tick line");
    }
    // Bands in the band colour through (kpts, energy); the zero line black, width 2.
    EXPECT_DOUBLE_EQ(lines[4]->x.front(), 0.1);
    EXPECT_DOUBLE_EQ(lines[4]->y.front(), -1.25);
    expect_color(lines[4]->color, Color{0, 0, 0, 1}, "band");
    EXPECT_EQ(lines[6]->y, (std::vector<double>{0, 0}));
    EXPECT_EQ(lines[6]->width_pt, 2);
}

// Without a projection the bands are ordinary lines in one colour, so there are no line
// collections, and the legend axes are not created: ax3 stays null.
TEST(BandPlot, PlainBandsTakeTheBandColour) {
    PlotSettings s;
    // Three different channel values, so a mix-up of red, green and blue would show.
    s.color = {0.25, 0.5, 1.0};
    BandPlot p = build_band_plot(small_load(), s, options());
    auto lines = lines_of(*p.ax1);
    expect_color(lines[4]->color, Color::rgb(0.25, 0.5, 1.0), "band 0");
    expect_color(lines[5]->color, Color::rgb(0.25, 0.5, 1.0), "band 1");
    EXPECT_TRUE(collections_of(*p.ax1).empty());
    EXPECT_EQ(p.ax3, nullptr);
}

// Walks through the DOS choices: 1 draws the total alone, 2 adds a curve per species and 3 a curve
// per orbital column. Legend texts, curve colours and the axis label must follow the choice.
TEST(BandPlot, DosCurvesLegendAndColoursByChoice) {
    const Color red = named_color("red"), green = named_color("green"), blue = named_color("blue");
    struct Case {
        int dos;
        bool elemental;
        const char* scheme;
        std::vector<std::string> legend;
        std::vector<Color> colours;  // of the curves after "Total DOS"
        const char* label;
    };
    // The two-colour scheme reaches the species curves only when the bands are coloured by species
    // too. With green-blue, Ga and As are red and green when elemental is false, but green and
    // blue when it is true, matching the bands.
    const Case cases[] = {
        {1, false, "red-blue", {"Total DOS"}, {}, "Density of States"},
        {2, false, "green-blue", {"Total DOS", "Ga", "As"}, {red, green}, "Projected DOS"},
        {2, false, "red-blue", {"Total DOS", "Ga", "As"}, {red, green}, "Projected DOS"},
        {2, true, "green-blue", {"Total DOS", "Ga", "As"}, {green, blue}, "Projected DOS"},
        {2, true, "red-blue", {"Total DOS", "Ga", "As"}, {red, blue}, "Projected DOS"},
        {2, true, "red-green", {"Total DOS", "Ga", "As"}, {red, green}, "Projected DOS"},
        {3, false, "red-blue", {"Total DOS", "s", "p", "d"}, {red, green, blue}, "Projected DOS"},
    };
    for (const auto& c : cases) {
        PlotSettings s;
        s.color_2plot = c.scheme;
        BandPlot p = build_band_plot(small_load(), s, options(c.dos, c.elemental));
        // Builds a case name such as "2 ticked green-blue" for the failure messages.
        std::string what = std::to_string(c.dos) + (c.elemental ? " ticked " : " ") + c.scheme;
        const auto& legend = p.ax2->legend_state();
        ASSERT_TRUE(legend) << what;
        // Collecting the texts into one vector lets a single comparison cover number, order and
        // wording of the entries.
        std::vector<std::string> entries;
        for (const auto& e : legend->entries) entries.push_back(e.text);
        EXPECT_EQ(entries, c.legend) << what;
        EXPECT_EQ(legend->style.size_pt, 18) << what;
        expect_color(legend->entries[0].color, Color::grey(0.6), what + " total");
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            // Entry 0 is the total, so colour i belongs to legend text i + 1. The curve is looked
            // up by that text, which also proves that curve and legend entry share a name. With
            // the total alone the colour list is empty and the loop does nothing.
            const Line* l = labelled(*p.ax2, c.legend[i + 1]);
            ASSERT_NE(l, nullptr) << what;
            expect_color(l->color, c.colours[i], what + " " + c.legend[i + 1]);
            EXPECT_EQ(l->width_pt, 2);
        }
        ASSERT_TRUE(p.ax2->axis(Axis::x).label) << what;
        EXPECT_EQ(p.ax2->axis(Axis::x).label->first, c.label) << what;
    }
}

// The sizes are all different, so a label that takes its size from the wrong setting fails.
TEST(BandPlot, LabelsAndSizesOfTheFullPlot) {
    PlotSettings s;
    s.size_band_x = 11;
    s.size_band_y = 12;
    s.size_DOS_x = 13;
    s.size_DOS_y = 15;
    s.size_DOS_number = 17;
    s.label_energy_DOS = true;
    BandPlot p = build_band_plot(small_load(), s, options(1));
    EXPECT_EQ(p.ax1->axis(Axis::x).label->first, "Wavevector $k$");
    EXPECT_EQ(p.ax1->axis(Axis::x).label->second.size_pt, 11);
    EXPECT_EQ(p.ax1->axis(Axis::y).label->first, "$E-E_F$ / eV");
    EXPECT_EQ(p.ax1->axis(Axis::y).label->second.size_pt, 12);
    // For the total DOS the x label takes size_DOS_y, 15 here, while the projected label further
    // down takes size_DOS_x, 13.
    EXPECT_EQ(p.ax2->axis(Axis::x).label->second.size_pt, 15);  // "Density of States"
    EXPECT_EQ(p.ax2->axis(Axis::y).label->first, "$E-E_F$ / eV");
    EXPECT_EQ(p.ax2->axis(Axis::y).label->second.size_pt, 15);
    EXPECT_EQ(p.ax2->axis(Axis::x).tick_style.size_pt, 17);
    EXPECT_EQ(p.ax1->axis(Axis::y).tick_style.size_pt, 16);  // the base size
    EXPECT_EQ(p.ax1->axis(Axis::y).label->second.family, "Times New Roman");

    BandPlot q = build_band_plot(small_load(), s, options(2));
    EXPECT_EQ(q.ax2->axis(Axis::x).label->second.size_pt, 13);  // "Projected DOS"

    // A label that is switched off must be absent, an empty optional and not an empty text,
    // whichever DOS choice is drawn.
    s.label_DOS = false;
    s.label_energy = false;
    s.label_ticks = false;
    s.label_energy_DOS = false;
    for (int dos : {1, 2, 3}) {
        BandPlot r = build_band_plot(small_load(), s, options(dos));
        EXPECT_FALSE(r.ax2->axis(Axis::x).label) << dos;
        EXPECT_FALSE(r.ax2->axis(Axis::y).label) << dos;
        EXPECT_FALSE(r.ax1->axis(Axis::x).label) << dos;
        EXPECT_FALSE(r.ax1->axis(Axis::y).label) << dos;
    }
}

// Hiding the numbers is separate from hiding the marks: the tick labels go while the tick marks
// stay. The grid switch for the bands must not touch the DOS axes, whose grid remains on.
TEST(BandPlot, SwitchesBlankTickLabelsAndKeepTheMarks) {
    PlotSettings s;
    s.ticks_energy = false;
    s.ticks_wavevector = false;
    s.ticks_energy_DOS = false;
    s.ticks_DOS = false;
    s.grid_energy = false;
    BandPlot p = build_band_plot(small_load(), s, options());
    for (Axes* ax : {p.ax1, p.ax2})
        for (Axis a : {Axis::x, Axis::y}) {
            EXPECT_FALSE(ax->axis(a).tick_labels_visible);
            EXPECT_TRUE(ax->axis(a).ticks_visible);
        }
    EXPECT_FALSE(p.ax1->grid_on());
    EXPECT_TRUE(p.ax2->grid_on());
}

TEST(BandPlot, RgblineColoursEachSegmentByTheMeanOfItsEnds) {
    Figure fig(4, 3);
    Axes& ax = fig.add_axes(Rect{0.1, 0.1, 0.9, 0.9});
    // The arguments are x, y, then red, green and blue per point; an empty channel list counts as
    // zero. Three points give two segments: the first averages (1,0,0) and (0,1,0) to (0.5,0.5,0),
    // the second lies between two green points and stays green.
    rgbline(ax, {0, 0.5, 1}, {-1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {});
    auto c = collections_of(ax);
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0]->colors.size(), 2u);
    expect_color(c[0]->colors[0], Color::rgb(0.5, 0.5, 0), "(1,0,0) to (0,1,0)");
    expect_color(c[0]->colors[1], Color::rgb(0, 1, 0), "second segment");
    EXPECT_EQ(c[0]->starts[1], (Point{0.5, 0}));
    EXPECT_EQ(c[0]->ends[1], (Point{1, 1}));
    EXPECT_EQ(c[0]->width_pt, 2);
    // The x data span 0 to 1, and a margin of 5 percent on either side gives -0.05 to 1.05.
    EXPECT_EQ(ax.xlim(), std::make_pair(-0.05, 1.05));  // ranges as the data make them

    rgbline(ax, {0.5}, {0}, {1}, {}, {});  // one k-point: no segment, no failure
    // A collection is still added for the single point, just without segments, so a count of
    // collections per band keeps holding.
    EXPECT_TRUE(collections_of(ax).back()->starts.empty());
    // Three red values for two points do not fit and must throw, whereas the empty green and blue
    // lists are accepted.
    EXPECT_THROW(rgbline(ax, {0, 1}, {0, 1}, {1, 0, 0}, {}, {}), Error);
}

TEST(BandPlot, TwoSpeciesFollowTheSchemeOnBandsAndLegend) {
    // About 0.7071. The expected mixed colours hold w itself, so a contribution goes into its
    // channel unsquared; squaring it would give 0.5 and fail.
    const double w = std::sqrt(0.5);
    struct Case {
        const char* scheme;
        const char* picture_colour_left;
        const char* picture_colour_right;
        Color mixed;
    };
    const Case cases[] = {
        {"red-green", "red", "green", Color::rgb(w, w, 0)},
        {"red-blue", "red", "blue", Color::rgb(w, 0, w)},
        {"green-blue", "green", "blue", Color::rgb(0, w, w)},
        // A scheme that is none of the three (an odd defaults file) still draws the bands,
        // as the built-in "red-blue".
        {"", "red", "blue", Color::rgb(w, 0, w)},
        {"Red-Blue", "red", "blue", Color::rgb(w, 0, w)},
    };
    for (const auto& c : cases) {
        PlotSettings s;
        s.color_2plot = c.scheme;
        // A fresh load for each case, because the next line overwrites its contributions: band 1
        // gets equal shares of columns 0 and 1 at all ten k-points, while band 0 keeps its own.
        auto load = small_load();
        for (std::size_t k = 0; k < 10; ++k) load.contrib(1, k, 0) = load.contrib(1, k, 1) = w;
        BandPlot p = build_band_plot(load, s, options(1, true));
        ASSERT_NE(p.ax3, nullptr);
        auto bands = collections_of(*p.ax1);
        ASSERT_EQ(bands.size(), 2u) << "one line collection per band";
        // Ten k-points make nine segments. Both ends of segment 4 have the same mixture, so its
        // mean is the mixture itself.
        EXPECT_EQ(bands[1]->colors.size(), 9u);
        expect_color(bands[1]->colors[4], c.mixed, c.scheme);
        // Four tick lines plus the zero line make five; coloured bands must not also be drawn as
        // plain lines.
        EXPECT_TRUE(lines_of(*p.ax1).size() == 5u) << "tick lines and zero line only";

        auto left = texts_of(*p.ax4), right = texts_of(*p.ax5);
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(right.size(), 1u);
        EXPECT_EQ(left[0]->text, "Ga");
        EXPECT_EQ(right[0]->text, "As");
        // With x limits from -100 to 2, a name anchored at 0 sits about 98 percent of the way
        // across its axes, close to the bar on its right.
        EXPECT_EQ((Point{left[0]->x, left[0]->y}), (Point{0, 0}));
        expect_color(left[0]->style.color, named_color(c.picture_colour_left), c.scheme);
        expect_color(right[0]->style.color, named_color(c.picture_colour_right), c.scheme);
        EXPECT_EQ(left[0]->style.size_pt, 16);
        // Rows 200 to 240 and columns 0 to 500 of the bar in view.
        EXPECT_EQ(p.ax3->xlim(), std::make_pair(0.0, 500.0));
        EXPECT_EQ(p.ax3->ylim(), std::make_pair(200.0, 240.0));
        EXPECT_EQ(p.ax4->xlim(), std::make_pair(-100.0, 2.0));
        EXPECT_EQ(p.ax4->ylim(), std::make_pair(-1.0, 1.0));
        EXPECT_EQ(p.ax5->ylim(), std::make_pair(-1.0, 1.0));
        for (Axes* a : {p.ax3, p.ax4, p.ax5}) {
            // Neither frame nor background is drawn, so the legend row shows nothing but the
            // picture and the two names.
            EXPECT_FALSE(a->frame_on());
            EXPECT_FALSE(a->background_on());
        }
    }
}

TEST(BandPlot, LegendRowSitsAboveTheBandAxes) {
    PlotSettings s;
    BandPlot p = build_band_plot(small_load(), s, options(1, true));
    // Two rows, widths 1:1:1:2, heights 1:4, from 0.6 to 0.95: the top row ends at 0.95.
    EXPECT_DOUBLE_EQ(p.ax4->cell().y1, 0.95);
    // Five height units plus a gap of half a unit between the rows make 5.5, so the top row is
    // 0.35 / 5.5, about 0.064 high, and starts near 0.886.
    EXPECT_NEAR(p.ax4->cell().y0, 0.95 - 0.35 / 5.5, 1e-12);
    // From left to right the cells are ax4, ax3, ax5: the bar stands between its two names,
    // although it is added first.
    EXPECT_LT(p.ax4->cell().x1, p.ax3->cell().x0);
    EXPECT_LT(p.ax3->cell().x1, p.ax5->cell().x0);
    EXPECT_NEAR(p.ax3->cell().width(), p.ax4->cell().width(), 1e-12);
    // Added after the band axes, so drawn above them, in the order ax3, ax4, ax5.
    const auto& axes = p.fig->axes();
    // Two plot axes and three legend axes. The figure's list holds the objects, and the pointers
    // in the BandPlot refer to those same ones.
    ASSERT_EQ(axes.size(), 5u);
    EXPECT_EQ(axes[2].get(), p.ax3);
    EXPECT_EQ(axes[3].get(), p.ax4);
    EXPECT_EQ(axes[4].get(), p.ax5);
}

// With three columns the first, second and third are red, green and blue. Their names are spread
// over the legend axes as first in ax3, third in ax4 and second in ax5, so the order Ga, In, As
// reads Ga, As, In here.
TEST(BandPlot, ThreeSpeciesAndThreeOrbitalsUseTheTriangle) {
    PlotSettings s;
    auto load = small_load(LoadShape{{"Ga", "In", "As"}, {"s", "p", "d"}});
    BandPlot a = build_band_plot(load, s, options(1, true));
    auto top = texts_of(*a.ax3), right = texts_of(*a.ax4), left = texts_of(*a.ax5);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->text, "Ga");
    EXPECT_EQ((Point{top[0]->x, top[0]->y}), (Point{200, 0}));
    expect_color(top[0]->style.color, named_color("red"), "Ga");
    EXPECT_EQ(right[0]->text, "As");
    EXPECT_EQ((Point{right[0]->x, right[0]->y}), (Point{33, 0}));
    expect_color(right[0]->style.color, named_color("blue"), "As");
    EXPECT_EQ(a.ax4->xlim(), std::make_pair(-100.0, 2.0));
    EXPECT_EQ(left[0]->text, "In");
    EXPECT_EQ((Point{left[0]->x, left[0]->y}), (Point{-0.45, 0}));
    expect_color(left[0]->style.color, named_color("green"), "In");
    EXPECT_EQ(a.ax5->xlim(), std::make_pair(0.0, 1.0));
    // The whole triangle in view; Ga-rich band 0 red, As-rich band 1 blue.
    ASSERT_EQ(a.ax3->artists().front()->kind, ArtistKind::picture);
    auto pic = static_cast<const Picture&>(*a.ax3->artists().front()).image;
    // Pixel centres lie on whole numbers, so showing the full picture takes half a pixel more on
    // either side.
    EXPECT_EQ(a.ax3->xlim(), std::make_pair(-0.5, pic->width - 0.5));
    auto bands = collections_of(*a.ax1);
    ASSERT_EQ(bands.size(), 2u);
    expect_color(bands[0]->colors[0], Color::rgb(1, 0, 0), "Ga-rich");
    expect_color(bands[1]->colors[0], Color::rgb(0, 0, 1), "As-rich");

    // The same load coloured by orbital keeps the order of columns s, d, p over ax3, ax4 and ax5,
    // but its names have anchors of their own, 290 instead of 200 and 39 instead of 33.
    BandPlot b = build_band_plot(load, s, options(1, false, true));
    EXPECT_EQ(texts_of(*b.ax3)[0]->text, "s");
    EXPECT_EQ(texts_of(*b.ax3)[0]->x, 290);
    EXPECT_EQ(texts_of(*b.ax4)[0]->text, "d");
    EXPECT_EQ(texts_of(*b.ax4)[0]->x, 39);
    EXPECT_EQ(texts_of(*b.ax5)[0]->text, "p");
}

TEST(BandPlot, TwoOrbitalColumnsShowTheWholeBar) {
    PlotSettings s;
    s.color_2plot = "red-green";
    BandPlot p = build_band_plot(small_load(LoadShape{{"Ga", "As"}, {"s", "p"}}), s,
                                 options(1, false, true));
    EXPECT_EQ(texts_of(*p.ax4)[0]->text, "s");
    expect_color(texts_of(*p.ax4)[0]->style.color, named_color("red"), "s");
    EXPECT_EQ(texts_of(*p.ax5)[0]->text, "p");
    expect_color(texts_of(*p.ax5)[0]->style.color, named_color("green"), "p");
    // Unlike the two-species case, no limits are set on the bar, so the picture is not cropped to
    // a strip.
    EXPECT_FALSE(p.ax3->has_xlim());
    EXPECT_FALSE(p.ax3->has_ylim());
    EXPECT_EQ(p.ax4->xlim(), std::make_pair(0.0, 1.0));
    auto bands = collections_of(*p.ax1);
    ASSERT_EQ(bands.size(), 2u);
    // The first segment of either band belongs to one column alone, so it shows the pure end
    // colours of the scheme.
    expect_color(bands[0]->colors[0], Color::rgb(1, 0, 0), "s band");
    expect_color(bands[1]->colors[0], Color::rgb(0, 1, 0), "p band");
}

// Uses 14 species and 16 orbital columns, far more than three basic colours could tell apart.
TEST(BandPlot, ManyCurvesGetDistinctColoursAndTheirOwnNames) {
    std::vector<std::string> species;
    for (int i = 0; i < 14; ++i) species.push_back("X" + std::to_string(i));
    std::vector<std::string> lm{"s",     "py",    "pz",   "px",   "dxy", "dyz",  "dz2",  "dxz",
                                "x2-y2", "fy3x2", "fxyz", "fyz2", "fz3", "fxz2", "fzx2", "fx3"};
    auto load = small_load(LoadShape{species, lm});
    PlotSettings s;
    for (int dos : {2, 3}) {
        BandPlot p = build_band_plot(load, s, options(dos));
        std::set<std::tuple<double, double, double>> seen;
        const auto& entries = p.ax2->legend_state()->entries;
        ASSERT_EQ(entries.size(), 1 + (dos == 2 ? species.size() : lm.size()));
        for (std::size_t i = 1; i < entries.size(); ++i) {
            // A set drops duplicates, so its size equals the number of curves only if no colour
            // repeats. The total at index 0 is left out.
            seen.insert({entries[i].color.r, entries[i].color.g, entries[i].color.b});
            EXPECT_EQ(entries[i].text, dos == 2 ? species[i - 1] : lm[i - 1]);
        }
        EXPECT_EQ(seen.size(), entries.size() - 1) << "colours repeat for DOS choice " << dos;
    }
    std::set<std::tuple<double, double, double>> many;
    for (std::size_t i = 0; i < 60; ++i) {
        Color c = curve_color(i);
        many.insert({c.r, c.g, c.b});
    }
    EXPECT_EQ(many.size(), 60u);
    // With no names given, the first five columns get letters, and later ones are numbered
    // counting from 1, so the sixth is "column 6".
    EXPECT_EQ(orbital_labels({}, 7),
              (std::vector<std::string>{"s", "p", "d", "f", "g", "column 6", "column 7"}));
}

// One species is too few and four columns are too many for colouring bands, so both must throw.
// The DOS by orbital has no such limit and still works with the same load.
TEST(BandPlot, ProjectionsNeedTwoOrThreeSpeciesOrColumns) {
    PlotSettings s;
    auto one = small_load(LoadShape{{"Si"}, {"s", "p", "d", "f"}});
    EXPECT_THROW(build_band_plot(one, s, options(1, true)), Error);
    EXPECT_THROW(build_band_plot(one, s, options(1, false, true)), Error);
    EXPECT_NO_THROW(build_band_plot(one, s, options(3)));
}

TEST(BandPlot, ExampleFolderAndRealMoS2) {
    struct Case {
        std::string folder;
        int dos;
        bool elemental, orbital;
        std::vector<std::string> legend_start;
    };
    const Case cases[] = {
        {std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl",
         3,
         false,
         true,
         {"Total DOS", "s", "p", "d"}},
        {std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl",
         2,
         true,
         false,
         {"Total DOS", "Cs", "Cl"}},
        {std::string(ORVALIS_REALDATA) + "/MoS2",
         3,
         true,
         false,
         {"Total DOS", "s", "py", "pz", "px", "dxy"}},
    };
    for (const auto& c : cases) {
        // Skipping ends the whole test and not just this case, so the cases after a missing folder
        // do not run either.
        if (!std::filesystem::exists(c.folder)) GTEST_SKIP() << c.folder << " not present";
        LoadResult load = load_electronic_properties(
            c.folder, read_species_names(c.folder + "/CONTCAR"), EnergyWindow{});
        PlotSettings s;
        BandPlot p = build_band_plot(load, s, options(c.dos, c.elemental, c.orbital));
        // One line collection per band shows that the projection was really drawn, since plain
        // bands would give none.
        EXPECT_EQ(collections_of(*p.ax1).size(), load.Band.nb()) << c.folder;
        const auto& entries = p.ax2->legend_state()->entries;
        // Compares just the start of the legend, which may go on with more columns; at() throws if
        // it is shorter than expected.
        for (std::size_t i = 0; i < c.legend_start.size(); ++i)
            EXPECT_EQ(entries.at(i).text, c.legend_start[i]) << c.folder;
        RasterImage img = render_image(*p.fig);
        EXPECT_EQ(img.width, 850);
        EXPECT_EQ(img.height, 500);
    }
}
