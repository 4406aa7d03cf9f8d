// What the artists put on the page: DOS areas beside their energies, coloured segments,
// pictures, texts beyond the axes, legends out of the data's way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "figure/figure.hpp"
#include "figure/render.hpp"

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
