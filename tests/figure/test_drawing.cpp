// What the artists put on the page: DOS areas beside their energies, coloured segments,
// pictures, texts beyond the axes, legends out of the data's way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/render.hpp"
#include "figure/ribbon_coverage.hpp"

using namespace orvalis::figure;

namespace {

// A 400 x 400 pixel figure with one axes on pixels 100..300 both ways.
struct Page {
    Page() : fig(4, 4, 100), ax(fig.add_axes(Rect{0.25, 0.25, 0.75, 0.75})) {
        ax.set_frame_on(false);
        ax.set_ticks_visible(Axis::x, false);
        ax.set_ticks_visible(Axis::y, false);
        ax.set_tick_labels_visible(Axis::x, false);
        ax.set_tick_labels_visible(Axis::y, false);
    }
    RasterImage draw() { return render_image(fig); }
    Figure fig;
    Axes& ax;
};

struct Rgb {
    int r, g, b;
};
Rgb rgb(std::uint32_t p) { return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)}; }
bool near(Rgb a, Rgb b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
const Rgb white{255, 255, 255};

}  // namespace

TEST(Drawing, DosAreaGrowsToTheRightAtItsEnergy) {
    Page p;
    // DOS 1.2 between energies -2 and 0, filled from the energy axis (DOS 0) to the curve.
    p.ax.fill_betweenx({-2, 0}, {1.2, 1.2}, 0, Color{0, 0, 1, 1});
    p.ax.plot({1.2, 1.2}, {-4, 4}, LineOptions{Color{1, 0, 0, 1}, 1, {}});
    p.ax.set_xlim(0, 2);   // DOS
    p.ax.set_ylim(-4, 4);  // energy
    RasterImage img = p.draw();
    // Data (x, y) -> pixel (100 + 100 x, 200 - 25 y).
    EXPECT_TRUE(near(rgb(img.pixel(150, 225)), {0, 0, 255}));  // DOS 0.5 at -1 eV: filled
    EXPECT_TRUE(near(rgb(img.pixel(215, 249)), {0, 0, 255}));  // DOS 1.15 at -1.96 eV
    EXPECT_TRUE(near(rgb(img.pixel(230, 225)), white));        // DOS 1.3: beyond the area
    EXPECT_TRUE(near(rgb(img.pixel(150, 190)), white));        // above 0 eV: nothing
    // The line at DOS 1.2 stands vertical at x = 220, over all energies.
    for (int y : {110, 200, 290}) EXPECT_EQ(rgb(img.pixel(220, y)).g, 0) << y;
}

TEST(Drawing, LineCollectionGivesEachSegmentItsColour) {
    Page p;
    p.ax.set_xlim(0, 2);
    p.ax.set_ylim(0, 2);
    p.ax.add_line_collection({{0, 0.5}, {1, 0.5}}, {{1, 0.5}, {2, 0.5}},
                             {Color{0.5, 0.5, 0, 1}, Color{0, 0, 1, 1}}, 4);
    RasterImage img = p.draw();
    EXPECT_TRUE(near(rgb(img.pixel(150, 250)), {128, 128, 0}));
    EXPECT_TRUE(near(rgb(img.pixel(250, 250)), {0, 0, 255}));
    EXPECT_TRUE(near(rgb(img.pixel(250, 240)), white));
}

TEST(Drawing, PictureShowsSquarePixelsCentredInItsCell) {
    Page p;
    // 4 x 2 picture: top row red, bottom row green (opaque, premultiplied = plain).
    auto pic = std::make_shared<RasterImage>();
    pic->width = 4;
    pic->height = 2;
    pic->stride = 16;
    pic->data.resize(32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint32_t v = y == 0 ? 0xFFFF0000u : 0xFF00FF00u;
            std::memcpy(pic->data.data() + y * 16 + x * 4, &v, 4);
        }
    p.ax.show_picture(pic);
    RasterImage img = p.draw();
    // Cell 200 x 200, picture 2:1 -> box 200 x 100 centred: rows 150..250.
    EXPECT_TRUE(near(rgb(img.pixel(200, 175)), {255, 0, 0}, 10));
    EXPECT_TRUE(near(rgb(img.pixel(200, 225)), {0, 255, 0}, 10));
    EXPECT_TRUE(near(rgb(img.pixel(200, 140)), white));
    EXPECT_TRUE(near(rgb(img.pixel(200, 260)), white));
}

TEST(Drawing, TextStartsAtItsPointAndIsNotCutAtTheAxes) {
    Page p;
    p.ax.set_xlim(0, 1);
    p.ax.set_ylim(0, 1);
    p.ax.text(0.9, 0.5, "Wide label", TextStyle{"Arial", 20, Color{0, 0, 1, 1}});
    RasterImage img = p.draw();
    int inside = 0, beyond = 0, left_of_start = 0, below = 0;
    for (int y = 150; y < 250; ++y)
        for (int x = 0; x < 400; ++x) {
            bool ink = rgb(img.pixel(x, y)).r < 128;
            if (!ink) continue;
            if (x < 280)
                ++left_of_start;
            else if (x <= 300)
                ++inside;
            else
                ++beyond;
            if (y > 206) ++below;  // baseline at row 200; nothing descends far below it
        }
    EXPECT_GT(inside, 20);
    EXPECT_GT(beyond, 100);
    EXPECT_EQ(left_of_start, 0);
    EXPECT_EQ(below, 0);
}

TEST(Drawing, LegendStandsWhereItCoversTheLeastData) {
    Page p;
    p.ax.set_xlim(0, 1);
    p.ax.set_ylim(0, 1);
    // Data across the whole upper half, and the left part of the lower half.
    std::vector<double> x, y;
    for (int i = 0; i <= 100; ++i) {
        x.push_back(i / 100.0);
        y.push_back(0.75 + 0.2 * ((i % 2) ? 1 : -1));
    }
    p.ax.plot(x, y, LineOptions{Color{}, 1, "upper"});
    p.ax.plot({0.05, 0.3}, {0.1, 0.3}, LineOptions{Color{1, 0, 0, 1}, 1, "lower left"});
    p.ax.legend(LegendOptions{8, "Arial"});
    auto frame = legend_frame(p.fig, p.ax, 100);
    ASSERT_TRUE(frame);
    // Lower right: bottom and right edges half a font size (5.6 px) inside the box.
    EXPECT_NEAR(frame->x1, 300 - 0.5 * 8 * 100 / 72.0, 1e-9);
    EXPECT_NEAR(frame->y1, 300 - 0.5 * 8 * 100 / 72.0, 1e-9);
    // With nothing in the way it takes the upper right corner.
    Page q;
    q.ax.plot({0, 1}, {0, 0}, LineOptions{Color{}, 1, "Total DOS"});
    q.ax.set_ylim(-1, 1);
    q.ax.legend(LegendOptions{18, {}});
    auto f2 = legend_frame(q.fig, q.ax, 100);
    ASSERT_TRUE(f2);
    EXPECT_NEAR(f2->y0, 100 + 0.5 * 18 * 100 / 72.0, 1e-9);
    EXPECT_NEAR(f2->x1, 300 - 0.5 * 18 * 100 / 72.0, 1e-9);
}

TEST(Drawing, StrangeRangesAndValuesStillDraw) {
    // Equal ends are widened, values that are not finite leave gaps, far points are reached.
    Page p;
    p.ax.set_ylim(2, 2);
    EXPECT_EQ(p.ax.ylim(), std::make_pair(1.9, 2.1));
    p.ax.set_xlim(0, 0);
    EXPECT_EQ(p.ax.xlim(), std::make_pair(-0.05, 0.05));
    p.ax.set_xlim(1, std::nan(""));
    EXPECT_EQ(p.ax.xlim(), std::make_pair(-0.05, 0.05));
    p.ax.set_xlim(0, 1);
    double nan = std::nan("");
    p.ax.plot({0, 0.5, 0.6, 1}, {2, nan, 2, 1e300}, LineOptions{Color{1, 0, 0, 1}, 3, {}});
    p.ax.fill_between({0, 0.5, 1}, {nan, 2.05, 1e30}, 1.9, Color{0, 0, 1, 1});
    p.ax.add_line_collection({{nan, 0}, {0, 2}}, {{1, 1}, {1, 2}}, {Color{}, Color{}});
    p.ax.text(nan, 0, "lost");
    RasterImage img;
    ASSERT_NO_THROW(img = p.draw());
    EXPECT_TRUE(near(rgb(img.pixel(260, 250)), {0, 0, 255}, 30));  // the area is there
    ASSERT_NO_THROW(pdf_bytes(p.fig));
}

namespace {

// Which pixels of row `y` from x0 to x1 carry ink (darker than light grey).
std::vector<bool> ink_of_row(const RasterImage& img, int y, int x0, int x1) {
    std::vector<bool> out;
    for (int x = x0; x < x1; ++x) out.push_back(rgb(img.pixel(x, y)).r < 128);
    return out;
}

int runs_of_ink(const std::vector<bool>& ink) {
    int runs = 0;
    for (std::size_t i = 0; i < ink.size(); ++i) runs += ink[i] && (i == 0 || !ink[i - 1]);
    return runs;
}

}  // namespace

TEST(Drawing, DashedLinesLeaveGapsAndTheirPatternRunsOnAcrossSegments) {
    Page p;
    p.ax.set_xlim(0, 2);
    p.ax.set_ylim(0, 2);
    const std::vector<double> dashes{10, 5};  // points: 13.9 pixels drawn, 6.9 left out
    // The same dashed stretch as one line at y 1.5 and as four segments of alternating
    // colours (each stroked on its own) at y 0.5.
    p.ax.plot({0, 0.5, 1, 1.5, 2}, {1.5, 1.5, 1.5, 1.5, 1.5},
              LineOptions{Color{0, 0, 0, 1}, 2, {}, dashes});
    auto& segments = p.ax.add_line_collection(
        {{0, 0.5}, {0.5, 0.5}, {1, 0.5}, {1.5, 0.5}}, {{0.5, 0.5}, {1, 0.5}, {1.5, 0.5}, {2, 0.5}},
        {Color{0, 0, 0, 1}, Color{0, 0, 0.1, 1}, Color{0, 0, 0, 1}, Color{0, 0, 0.1, 1}}, 2);
    segments.dashes = dashes;
    // A pattern cairo cannot use is drawn solid rather than spoiling the figure.
    p.ax.plot({0, 2}, {1, 1}, LineOptions{Color{0, 0, 0, 1}, 2, {}, {-1, 2}});
    RasterImage img = p.draw();

    auto line = ink_of_row(img, 150, 101, 299), chain = ink_of_row(img, 250, 101, 299);
    EXPECT_EQ(runs_of_ink(line), 10);  // 198 pixels of 20.8-pixel periods
    const auto inked = std::count(line.begin(), line.end(), true);
    EXPECT_NEAR(static_cast<double>(inked) / line.size(), 10.0 / 15, 0.05);
    int differ = 0;
    for (std::size_t i = 0; i < line.size(); ++i) differ += line[i] != chain[i];
    EXPECT_LE(differ, 4);  // at most the anti-aliased ends of a dash
    auto solid = ink_of_row(img, 200, 101, 299);
    EXPECT_EQ(std::count(solid.begin(), solid.end(), true), static_cast<long>(solid.size()));
}

// The legend box is opaque (white over its shadow, grid lines hidden), its dashed entries show
// dashed samples, and a legend too tall for its axes goes to two columns or a smaller font.
TEST(Drawing, LegendIsOpaqueAndFitsInsideItsAxes) {
    Page p;
    p.ax.set_xlim(0, 1);
    p.ax.set_ylim(0, 1);
    p.ax.grid(true);
    p.ax.plot({0, 0.2}, {0, 0.1}, LineOptions{Color{1, 0, 0, 1}, 2, "dashed", {6, 4}});
    p.ax.legend(LegendOptions{12, "Arial"});
    auto frame = legend_frame(p.fig, p.ax, 100);
    ASSERT_TRUE(frame);
    RasterImage img = p.draw();
    // Grid lines every 0.2 (40 pixels); the top border padding of the box holds no text.
    const int pad_row = static_cast<int>(frame->y0 + 3);
    int hidden = 0;
    for (int x = 100; x <= 300; x += 40)
        if (x > frame->x0 + 4 && x < frame->x1 - 4) {
            EXPECT_TRUE(near(rgb(img.pixel(x, pad_row)), white, 0)) << x;
            ++hidden;
        }
    EXPECT_GT(hidden, 0);
    int most_red_runs = 0;
    for (int y = static_cast<int>(frame->y0); y < frame->y1; ++y) {
        std::vector<bool> red;
        for (int x = static_cast<int>(frame->x0); x < frame->x1; ++x) {
            Rgb c = rgb(img.pixel(x, y));
            red.push_back(c.r > 200 && c.g < 100);
        }
        most_red_runs = std::max(most_red_runs, runs_of_ink(red));
    }
    EXPECT_GE(most_red_runs, 3);  // the sample, 2 font sizes long, in dashes

    struct Case {
        double width_in, height_in;
        int columns;  // 0: either
        bool smaller;
    };
    for (const Case& c : {Case{8, 2, 2, false}, Case{3, 6, 1, false}, Case{1.6, 2, 0, true},
                          Case{0.8, 0.6, 0, true}}) {
        Figure fig(c.width_in, c.height_in, 100);
        Axes& ax = fig.add_axes(Rect{0.1, 0.1, 0.9, 0.9});
        for (int i = 0; i < 12; ++i)
            ax.plot({0, 1}, {0, 1}, LineOptions{Color{}, 1, "a" + std::to_string(i)});
        ax.legend(LegendOptions{10, "Arial"});
        auto placed = legend_placement(fig, ax, 100);
        ASSERT_TRUE(placed);
        const Rect box = ax.box_on(c.width_in * 100, c.height_in * 100);
        const std::string what = std::to_string(c.width_in) + " x " + std::to_string(c.height_in);
        if (c.columns) {
            EXPECT_EQ(placed->columns, c.columns) << what;
        }
        EXPECT_EQ(placed->font_size_pt < 10, c.smaller) << what;
        EXPECT_GE(placed->frame.x0, box.x0) << what;
        EXPECT_LE(placed->frame.x1, box.x1) << what;
        EXPECT_GE(placed->frame.y0, box.y0) << what;
        EXPECT_LE(placed->frame.y1, box.y1) << what;
        EXPECT_NO_THROW(render_image(fig)) << what;
    }
}

TEST(Drawing, RibbonsCoverTheirBandOnceWhereTheyOverlap) {
    Page p;
    p.ax.set_xlim(0, 1);
    p.ax.set_ylim(0, 1);
    // Two ribbons over x 0.1 .. 0.9: 0.2 .. 0.6 and 0.4 .. 0.8 (pixels 100 + 200 x, 300 - 200 y),
    // and one wholly below the axes.
    std::vector<Ribbon> r{{{0.1, 0.9}, {0.2, 0.2}, {0.6, 0.6}},
                          {{0.1, 0.5, 0.9}, {0.4, 0.4, 0.4}, {0.8, 0.8, 0.8}},
                          {{0.1, 0.9}, {-5, -5}, {-4, -4}}};
    p.ax.add_ribbons(r, Color{1, 0, 0, 0.5}, "weight");
    RasterImage img = p.draw();
    const Rgb once = rgb(img.pixel(200, 230));  // y 0.35: the first ribbon only
    EXPECT_TRUE(near(once, {255, 127, 127}, 2)) << once.r << " " << once.g;
    EXPECT_TRUE(near(rgb(img.pixel(200, 200)), once, 0));   // y 0.5: both, laid once
    EXPECT_TRUE(near(rgb(img.pixel(200, 150)), once, 0));   // y 0.75: the second only
    EXPECT_TRUE(near(rgb(img.pixel(200, 270)), white, 0));  // y 0.15: neither
    EXPECT_TRUE(near(rgb(img.pixel(110, 200)), white, 0));  // x 0.05: left of both
    EXPECT_EQ(p.ax.ylim(), std::make_pair(0.0, 1.0));
    // A legend entry shows the ribbons' colour as a patch.
    p.ax.legend(LegendOptions{10, "Arial"});
    ASSERT_EQ(p.ax.legend_state()->entries.size(), 1u);
    EXPECT_EQ(p.ax.legend_state()->entries[0].kind, ArtistKind::ribbons);
    EXPECT_THROW(p.ax.add_ribbons({{{0, 1}, {0}, {1, 1}}}, Color{}), orvalis::Error);
}

// Ribbons on pixels: each column's span is exact to the fraction of a row, the columns are
// sampled four times across, and where ribbons overlap within a pixel the union counts.
TEST(Drawing, RibbonCoverageCountsTheAreaOfTheUnion) {
    struct Case {
        const char* what;
        std::vector<PixelRibbon> ribbons;
        int column, row;
        int alpha;
    };
    const PixelRibbon rows_2_to_5{{0, 8}, {2.25, 2.25}, {4.75, 4.75}};
    const std::vector<Case> cases{
        {"top row, three quarters", {rows_2_to_5}, 3, 2, 191},
        {"inside", {rows_2_to_5}, 3, 3, 255},
        {"bottom row, three quarters", {rows_2_to_5}, 3, 4, 191},
        {"below", {rows_2_to_5}, 3, 5, 0},
        {"edges either way round", {{{0, 8}, {4.75, 4.75}, {2.25, 2.25}}}, 3, 2, 191},
        {"overlap laid once", {{{0, 8}, {1, 1}, {3, 3}}, {{0, 8}, {2, 2}, {4, 4}}}, 3, 2, 255},
        {"union within a pixel",
         {{{0, 8}, {1.0, 1.0}, {1.5, 1.5}}, {{0, 8}, {1.25, 1.25}, {1.75, 1.75}}},
         3,
         1,
         191},
        {"half a column: starts at x 2.5", {{{2.5, 8}, {2, 2}, {4, 4}}}, 2, 3, 128},
        {"sloped edge: half the pixel", {{{0, 8}, {0, 8}, {8, 8}}}, 3, 3, 128},
        {"beyond its x", {{{0, 2}, {2, 2}, {4, 4}}}, 5, 3, 0},
    };
    for (const Case& c : cases) {
        const CoverageMask m = ribbon_coverage(c.ribbons, 0, 0, 8, 8);
        ASSERT_EQ(m.width, 8) << c.what;
        EXPECT_NEAR(m.alpha[c.row * m.stride + c.column], c.alpha, 1) << c.what;
    }
    // The mask's own origin on the page.
    const CoverageMask shifted = ribbon_coverage(std::vector<PixelRibbon>{rows_2_to_5}, 2, 1, 4, 4);
    EXPECT_EQ(shifted.alpha[1 * shifted.stride + 0], 191);  // page row 2
    EXPECT_EQ(shifted.alpha[0], 0);
}

// Ribbons on axes whose x runs right to left, with a point that is not a number (the ribbon
// stops there and starts again at the next point), and one turning back on itself along x
// (filled as a polygon).
TEST(Drawing, RibbonsOnReversedAxesBrokenAndTurningBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto draw = [&](bool reversed, std::vector<Ribbon> r) {
        Page p;
        reversed ? p.ax.set_xlim(1, 0) : p.ax.set_xlim(0, 1);
        p.ax.set_ylim(0, 1);
        p.ax.add_ribbons(std::move(r), Color{0, 0, 1, 1});
        return p.draw();
    };
    const std::vector<Ribbon> broken{
        {{0.1, 0.3, 0.5, 0.7, 0.9}, {0.2, 0.2, nan, 0.2, 0.2}, {0.6, 0.6, 0.6, 0.6, 0.6}}};
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        const RasterImage img = draw(reversed, broken);
        auto at = [&](double x) {  // pixel of data (x, 0.4)
            return rgb(img.pixel(static_cast<int>(reversed ? 300 - 200 * x : 100 + 200 * x), 220));
        };
        EXPECT_TRUE(near(at(0.2), {0, 0, 255}));
        EXPECT_TRUE(near(at(0.5), white));  // between 0.3 and 0.7 the ribbon is broken
        EXPECT_TRUE(near(at(0.8), {0, 0, 255}));
    }
    const RasterImage back = draw(false, {{{0.1, 0.9, 0.5}, {0.2, 0.2, 0.2}, {0.6, 0.6, 0.6}}});
    EXPECT_TRUE(near(rgb(back.pixel(160, 220)), {0, 0, 255}));  // x 0.3, y 0.4
}

// A legend where every place inside covers data, and where one is free.
TEST(Drawing, LegendLocationsInsideBestOutside) {
    // Lines across the whole box, ten rows of them, and a fill: no place inside is free.
    auto crowded = [](Axes& ax) {
        ax.set_xlim(0, 1);
        ax.set_ylim(0, 1);
        for (int i = 0; i < 10; ++i)
            ax.plot({0, 1}, {0.05 + 0.1 * i, 0.05 + 0.1 * i}, LineOptions{Color{0, 0, 1, 1}, 1});
        ax.plot({}, {}, LineOptions{Color{}, 1, "entry"});
    };
    auto sparse = [](Axes& ax) {
        ax.set_xlim(0, 1);
        ax.set_ylim(0, 1);
        ax.plot({0, 0.2}, {0, 0.2}, LineOptions{Color{}, 1, "entry"});
    };
    struct Case {
        bool crowded;
        LegendLocation where;
        bool outside, covering;
    };
    const std::vector<Case> cases{
        {true, LegendLocation::inside, false, true},  {true, LegendLocation::best, true, false},
        {true, LegendLocation::outside, true, false}, {false, LegendLocation::inside, false, false},
        {false, LegendLocation::best, false, false},  {false, LegendLocation::outside, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.crowded) + " " + std::to_string(int(c.where)));
        Page p;
        (c.crowded ? crowded : sparse)(p.ax);
        p.ax.legend(LegendOptions{10, "Arial", c.where, 0.5});
        auto placed = legend_placement(p.fig, p.ax, 100);
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->outside, c.outside);
        EXPECT_EQ(placed->covering, c.covering);
        if (c.outside) {
            EXPECT_GT(placed->frame.x0, 300);  // right of the box, top edges level
            EXPECT_DOUBLE_EQ(placed->frame.y0, 100);
        } else {
            EXPECT_GE(placed->frame.x0, 100);
            EXPECT_LE(placed->frame.x1, 300);
        }
        if (c.covering) {
            // The blue lines under the frame show through its face, lighter.
            RasterImage img = p.draw();
            int seen = 0;
            for (int y = int(placed->frame.y0) + 1; y < int(placed->frame.y1) - 1; ++y) {
                const Rgb px = rgb(img.pixel(int(placed->frame.x1) - 3, y));
                if (px.b > 200 && px.r > 100 && px.r < 200) ++seen;
            }
            EXPECT_GT(seen, 0);
        }
    }
    // An area counts as data: a fill over the whole upper half keeps the legend below it.
    Page f;
    f.ax.set_xlim(0, 1);
    f.ax.set_ylim(0, 1);
    f.ax.fill_between({0, 1}, {1, 1}, 0.5, Color{0.7, 0.7, 0.7, 1});
    f.ax.plot({}, {}, LineOptions{Color{}, 1, "entry"});
    f.ax.legend(LegendOptions{10, "Arial", LegendLocation::best});
    auto below = legend_placement(f.fig, f.ax, 100);
    ASSERT_TRUE(below);
    EXPECT_FALSE(below->outside);
    EXPECT_GT(below->frame.y0, 200);
}

TEST(Drawing, FigureMakesRoomForLegendsOutside) {
    Figure fig(6, 4, 100);
    Axes& left = fig.add_axes(Rect{0.1, 0.1, 0.55, 0.9});
    Axes& right = fig.add_axes(Rect{0.6, 0.1, 0.95, 0.9});
    for (int i = 0; i < 4; ++i)
        right.plot({0, 1}, {0, 1}, LineOptions{Color{}, 1, "entry " + std::to_string(i)});
    right.legend(LegendOptions{12, "Arial", LegendLocation::outside});
    fit_outside_legends(fig);
    // Both axes narrowed alike towards the left edge; the legend ends inside the page.
    EXPECT_DOUBLE_EQ(left.cell().x0, 0.1);
    EXPECT_LT(right.cell().x1, 0.95);
    const double share = (right.cell().x1 - 0.1) / 0.85;
    EXPECT_NEAR(left.cell().x1, 0.1 + 0.45 * share, 1e-12);
    EXPECT_EQ(right.layout_cell(), (Rect{0.6, 0.1, 0.95, 0.9}));
    auto placed = legend_placement(fig, right, 100);
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->outside);
    EXPECT_LE(placed->frame.x1, 600);
    EXPECT_NEAR(placed->frame.x1, 600 - 0.5 * 12 * 100 / 72.0, 1);
    EXPECT_DOUBLE_EQ(placed->font_size_pt, 12);
    // Laid out again, the same; on a page wide enough, the cells as laid out.
    const Rect narrowed = right.cell();
    fit_outside_legends(fig);
    EXPECT_EQ(right.cell(), narrowed);
    fig.set_size_inches(40, 4);
    fit_outside_legends(fig);
    EXPECT_EQ(right.cell(), right.layout_cell());
    EXPECT_EQ(left.cell(), left.layout_cell());
}
