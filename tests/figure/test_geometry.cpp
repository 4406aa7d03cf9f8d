// Geometry of the figure engine: grid layouts, ticks, automatic ranges, picture boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/path_simplify.hpp"
#include "figure/ticks.hpp"

using namespace orvalis::figure;

TEST(GridSpec, RowsCountFromTheTopWithHeightRatiosAndGaps) {
    // The legend row of coloured bands: 2 x 4, widths 1:1:1:2, heights 1:4, 0.6 .. 0.95.
    GridSpec g;
    g.nrows = 2;
    g.ncols = 4;
    g.width_ratios = {1, 1, 1, 2};
    g.height_ratios = {1, 4};
    g.bottom = 0.6;
    g.top = 0.95;
    // The span of 0.35 holds two mean row heights plus one gap of 0.2 mean heights, so a mean row
    // is about 0.159. The ratios 1:4 then share the two mean heights, which gives the top row 2/5
    // of a mean and the lower row 8/5.
    double mean_h = 0.35 / (2 + 0.2);
    Rect c0 = g.cell(0), c1 = g.cell(1), c4 = g.cell(4);
    EXPECT_NEAR(c0.y1, 0.95, 1e-12);
    EXPECT_NEAR(c0.height(), mean_h * 2 / 5, 1e-12);
    EXPECT_NEAR(c4.y0, 0.6, 1e-12);
    EXPECT_NEAR(c0.y0 - c4.y1, 0.2 * mean_h, 1e-12);
    // The left and right edges were not set, so 0.125 and 0.9 are the defaults this test relies
    // on. Four columns and three gaps share 0.775, and the ratios add up to 5.
    double mean_w = (0.9 - 0.125) / (4 + 0.2 * 3);
    EXPECT_NEAR(c0.width(), mean_w * 4 / 5, 1e-12);
    EXPECT_NEAR(c1.x0 - c0.x1, 0.2 * mean_w, 1e-12);
    EXPECT_NEAR(g.cell(1, 3).x1, 0.9, 1e-12);
    // Cells are numbered 0 to 7 row by row, so 8 is the first index out of range.
    EXPECT_THROW(g.cell(8), orvalis::Error);
    // Two ratios for four columns are refused even though cell 0 itself exists.
    g.width_ratios = {1, 2};
    EXPECT_THROW(g.cell(0), orvalis::Error);
}

TEST(Ticks, NiceStepsOfOneTwoTwoAndAHalfFive) {
    struct Case {
        double lo, hi;
        int n;
        std::vector<double> want;
    };
    // The third number acts as the most steps allowed. From 0 to 1 with 3, a step of 0.25 would
    // need four, so 0.5 is taken. From -0.0005 to 2, steps of 0.5 need slightly more than four, so
    // 4 gives whole numbers and 5 gives halves. A reversed range still yields ascending ticks.
    const Case cases[] = {
        {-5, 5, 8, {-4, -2, 0, 2, 4}},
        {-5, 5, 9, {-4, -2, 0, 2, 4}},
        {0, 1, 5, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {0, 1, 3, {0, 0.5, 1.0}},
        {-0.0005, 2, 4, {0, 1, 2}},
        {-0.0005, 2, 5, {0, 0.5, 1.0, 1.5, 2.0}},
        {0, 10, 4, {0, 2.5, 5, 7.5, 10}},
        {-3, 2, 9, {-3, -2, -1, 0, 1, 2}},
        {5, -5, 8, {-4, -2, 0, 2, 4}},
        {0, 1000, 2, {0, 500, 1000}},
    };
    for (const auto& c : cases) {
        auto t = nice_ticks(c.lo, c.hi, c.n);
        // The sizes must stop the test when they differ, because the loop below indexes the
        // expected values by the size of the result.
        ASSERT_EQ(t.size(), c.want.size()) << c.lo << ".." << c.hi;
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.want[i], 1e-12);
    }
}

TEST(Ticks, LabelsShareTheirDecimalsAndUseATrueMinus) {
    EXPECT_EQ(format_tick_labels({-4, -2, 0, 2, 4}),
              (std::vector<std::string>{"\u22124", "\u22122", "0", "2", "4"}));
    EXPECT_EQ(format_tick_labels({0, 0.5, 1}), (std::vector<std::string>{"0.0", "0.5", "1.0"}));
    EXPECT_EQ(format_tick_labels({0, 2.5, 5}), (std::vector<std::string>{"0.0", "2.5", "5.0"}));
    EXPECT_EQ(format_tick_labels({-0.2, 0}), (std::vector<std::string>{"\u22120.2", "0.0"}));
}

TEST(Ticks, VerySmallOrLargeTicksAreWrittenInAPowerOfTen) {
    std::vector<double> tiny{0, 5e-7, 1e-6, 1.5e-6};
    EXPECT_EQ(tick_exponent(tiny), -6);
    EXPECT_EQ(format_tick_labels(tiny, -6), (std::vector<std::string>{"0.0", "0.5", "1.0", "1.5"}));
    EXPECT_EQ(exponent_label(-6), "$\\times10^{-6}$");
    EXPECT_EQ(tick_exponent({0, 2e6, 4e6}), 6);
    // Plain notation still holds at 100000 and, two lines on, at 0.0001; only ticks beyond such
    // sizes get a common power of ten.
    EXPECT_EQ(tick_exponent({0, 50000, 100000}), 0);
    EXPECT_EQ(tick_exponent({-4, -2, 0, 2, 4}), 0);
    EXPECT_EQ(tick_exponent({0.0001, 0.0002}), 0);
    Axes ax(Rect{0, 0, 1, 1});
    ax.set_ylim(0, 3e-6);
    auto pos = ax.tick_positions(Axis::y, 300);
    EXPECT_EQ(ax.tick_exponent(Axis::y, pos), -6);
    EXPECT_EQ(ax.tick_labels(Axis::y, pos).back(), "3.0");
}

TEST(Axes, AreasReachTheirBaseLineInTheAutomaticRanges) {
    // Beside a DOS of 1 to 3 at energies -1 and 2 the area reaches the axis at DOS 0; below
    // a curve of 1 to 3 the area reaches the line y = 0.
    Axes beside(Rect{0, 0, 1, 1});
    // The energies come first and the DOS values second, yet they are stored as y and x, with the
    // base line counted along x.
    Fill& dos = beside.fill_betweenx({-1, 2}, {1, 3}, 0, Color{});
    EXPECT_TRUE(dos.base_is_x);
    EXPECT_EQ(dos.x, (std::vector<double>{1, 3}));
    EXPECT_EQ(dos.y, (std::vector<double>{-1, 2}));
    // The base 0 joins the data, so x spans 0 to 3 and a margin of 5 % adds 0.15 at each end. From
    // the curve alone the range would start at 0.9.
    EXPECT_DOUBLE_EQ(beside.xlim().first, -0.15);
    EXPECT_DOUBLE_EQ(beside.xlim().second, 3.15);
    EXPECT_DOUBLE_EQ(beside.ylim().first, -1.15);
    EXPECT_DOUBLE_EQ(beside.ylim().second, 2.15);
    Axes below(Rect{0, 0, 1, 1});
    below.fill_between({-1, 2}, {1, 3}, 0, Color{});
    EXPECT_DOUBLE_EQ(below.ylim().first, -0.15);
    EXPECT_DOUBLE_EQ(below.xlim().first, -1.15);
    EXPECT_THROW(beside.fill_betweenx({0, 1}, {1}, 0, Color{}), orvalis::Error);
}

TEST(Axes, DataToDeviceFollowsRangesWithYUpwards) {
    Axes ax(Rect{0.1, 0.2, 0.6, 0.8});
    ax.set_xlim(0, 1);
    ax.set_ylim(-5, 5);
    // Device y grows downwards, so the lower edge at 0.2 of a 500 high page lies at 500 * (1 -
    // 0.2) = 400 and the upper edge at 100.
    Affine t = ax.data_to_device(1000, 500);
    Point lo = t.apply({0, -5}), hi = t.apply({1, 5}), zero = t.apply({0.5, 0});
    EXPECT_NEAR(lo.x, 100, 1e-9);
    EXPECT_NEAR(lo.y, 400, 1e-9);
    EXPECT_NEAR(hi.x, 600, 1e-9);
    EXPECT_NEAR(hi.y, 100, 1e-9);
    EXPECT_NEAR(zero.y, 250, 1e-9);
    EXPECT_NEAR(zero.x, 350, 1e-9);
}

TEST(Axes, PictureKeepsSquarePixelsInAShrunkCentredBox) {
    auto img = std::make_shared<RasterImage>();
    img->width = 400;
    img->height = 200;
    img->stride = 1600;
    img->data.assign(1600 * 200, 0);
    Axes ax(Rect{0.0, 0.0, 0.5, 0.5});  // 500 x 500 device units on a 1000 x 1000 page
    ax.show_picture(img);
    // Whole picture in view, rows counted downwards.
    EXPECT_EQ(ax.xlim(), std::make_pair(-0.5, 399.5));
    // Pixel centres lie on whole numbers, hence the half pixel beyond the first and last row. The
    // descending range puts row 0 at the top.
    EXPECT_EQ(ax.ylim(), std::make_pair(199.5, -0.5));
    Rect b = ax.box_on(1000, 1000);
    // The scale is the smaller of 500/400 and 500/200, so 1.25 device units per pixel fill the
    // width and leave half the cell's height free.
    EXPECT_NEAR(b.width(), 500, 1e-9);
    EXPECT_NEAR(b.height(), 250, 1e-9);
    EXPECT_NEAR((b.y0 + b.y1) / 2, 750, 1e-9);  // centred in the cell
    Affine t = ax.data_to_device(1000, 1000);
    EXPECT_NEAR(t.a, t.d, 1e-12);  // square pixels; y turned (rows run down the page)
    // Only rows 200..240 and columns 0..500 in view: a flat box, row 240 at the top.
    ax.set_xlim(0, 500);
    // An ascending range turns the picture over, and the box takes its shape from the 500 by 40
    // pixels in view instead of the whole picture.
    ax.set_ylim(200, 240);
    b = ax.box_on(1000, 1000);
    EXPECT_NEAR(b.height() / b.width(), 40.0 / 500.0, 1e-12);
    EXPECT_LT(ax.data_to_device(1000, 1000).apply({0, 240}).y,
              ax.data_to_device(1000, 1000).apply({0, 200}).y);
}

TEST(Axes, AutomaticRangesCoverTheDataWithMargins) {
    Axes ax(Rect{0, 0, 1, 1});
    EXPECT_EQ(ax.xlim(), std::make_pair(0.0, 1.0));
    ax.plot({0, 10}, {-1, 1});
    auto [x0, x1] = ax.xlim();
    EXPECT_DOUBLE_EQ(x0, -0.5);
    EXPECT_DOUBLE_EQ(x1, 10.5);
    ax.set_ylim(-3, 2);
    EXPECT_EQ(ax.ylim(), std::make_pair(-3.0, 2.0));
}

TEST(Axes, CustomTicksKeepTheirTextsAndOnlyThoseInView) {
    Axes ax(Rect{0, 0, 1, 1});
    ax.set_xlim(0, 1);
    ax.set_ticks(Axis::x, {0, 0.3, 0.6, 1, 1.2}, {"$\\Gamma$", "X", "M$\\mid$ R", "X", "Z"});
    auto pos = ax.tick_positions(Axis::x, 300);
    // A tick exactly on the limit 1 stays, while 1.2 goes together with its text.
    EXPECT_EQ(pos, (std::vector<double>{0, 0.3, 0.6, 1}));
    EXPECT_EQ(ax.tick_labels(Axis::x, pos),
              (std::vector<std::string>{"$\\Gamma$", "X", "M$\\mid$ R", "X"}));
    EXPECT_THROW(ax.set_ticks(Axis::x, {0, 1}, {"a"}), orvalis::Error);
}

TEST(Simplify, DropsOnlyPointsThatDoNotMoveTheLine) {
    // A dense sine, five points per pixel: far fewer points, none dropped further than the
    // tolerance from the kept line, ends kept.
    std::vector<Point> pts;
    for (int i = 0; i <= 2000; ++i) pts.push_back({i * 0.2, 100 + 50 * std::sin(i * 0.01)});
    auto kept = simplify_polyline(pts, 0.1);
    EXPECT_LT(kept.size(), pts.size() / 5);
    EXPECT_EQ(kept.front(), pts.front());
    EXPECT_EQ(kept.back(), pts.back());
    for (const Point& p : pts) {
        double best = 1e300;
        for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
            Point a = kept[k], b = kept[k + 1];
            double dx = b.x - a.x, dy = b.y - a.y;
            // The nearest point of the segment is found by projection, clamped so that it cannot
            // lie beyond either end.
            double t =
                std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
        EXPECT_LE(best, 0.1 + 1e-9) << p.x;
    }
    // Sharp turns stay, a straight line shrinks to its ends (and pieces of bounded length).
    auto zig = simplify_polyline({{0, 0}, {1, 10}, {2, 0}, {3, 10}}, 0.1);
    EXPECT_EQ(zig.size(), 4u);
    auto straight = simplify_polyline({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.1);
    EXPECT_EQ(straight, (std::vector<Point>{{0, 0}, {3, 3}}));
    EXPECT_EQ(simplify_polyline(zig, 0).size(), 4u);
}
