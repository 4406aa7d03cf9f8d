// The navigation model of the figure on screen: pan and zoom by drags in figure pixels, the
// view history, the axes under the pointer and the coordinates shown for it.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "figure/navigation.hpp"
#include "two_columns.hpp"

using namespace orvalis::figure;

namespace {

// 850 x 500 pixels at 100 dpi: band axes on the left and DOS axes on the right, both 0 to 1
// by -5 to 5 eV, and above the band axes' top left an axes that pan and zoom leave alone.
std::shared_ptr<Figure> two_panels(double dpi = 100) {
    auto fig = std::make_shared<Figure>(8.5, 5, dpi);
    for (int i : {0, 1}) {
        Axes& ax = fig->add_axes(orvalis::test::two_columns(), i);
        ax.set_xlim(0, 1);
        ax.set_ylim(-5, 5);
    }
    fig->add_axes(Rect{0.05, 0.6, 0.4, 0.95}).set_axis_off();
    return fig;
}

// The pixel of a data point, whole as mouse positions are.
Point pixel_of(const Figure& fig, const Axes& ax, double x, double y) {
    Point p = ax.data_to_device(fig.pixel_width(), fig.pixel_height()).apply({x, y});
    return {std::round(p.x), std::round(p.y)};
}

// Where a pixel lies in the data of `ax`.
Point data_at(const Figure& fig, const Axes& ax, Point pixel) {
    return ax.data_to_device(fig.pixel_width(), fig.pixel_height()).inverted().apply(pixel);
}

}  // namespace

TEST(Navigation, PanMovesTheRangesAlongWithTheDrag) {
    auto fig = two_panels();
    Axes& band = fig->axes(0);
    Axes& dos = fig->axes(1);
    Navigation nav;
    nav.set_figure(fig);
    // A tenth of the band axes to the right and 2 eV down, passing another pixel on the way.
    Point a = pixel_of(*fig, band, 0.5, 0), b = pixel_of(*fig, band, 0.6, -2);
    Affine t = band.data_to_device(850, 500);
    const Point grabbed = data_at(*fig, band, a);
    ASSERT_TRUE(nav.begin_drag(a));
    EXPECT_EQ(nav.drag_axes(), &band);
    nav.pan_to({a.x + 40, a.y - 70});
    nav.pan_to(b);
    // Measured from the ranges at the start of the drag, whatever was passed on the way.
    double dx = (b.x - a.x) / t.a, dy = (b.y - a.y) / t.d;
    EXPECT_EQ(band.xlim(), std::make_pair(0.0 - dx, 1.0 - dx));
    EXPECT_EQ(band.ylim(), std::make_pair(-5.0 - dy, 5.0 - dy));
    EXPECT_NEAR(band.xlim().first, -0.1, 0.005);
    EXPECT_NEAR(band.ylim().first, -3, 0.03);
    // The data point of the start is under the pointer now; the other axes stay.
    Point under = data_at(*fig, band, b);
    EXPECT_NEAR(under.x, grabbed.x, 1e-12);
    EXPECT_NEAR(under.y, grabbed.y, 1e-12);
    EXPECT_EQ(dos.xlim(), std::make_pair(0.0, 1.0));
    EXPECT_EQ(dos.ylim(), std::make_pair(-5.0, 5.0));
    EXPECT_TRUE(nav.end_drag());
    EXPECT_FALSE(nav.dragging());
    EXPECT_TRUE(nav.can_back());
}

TEST(Navigation, HistoryWalksBackAndForthAndStartsAnewWithAFigure) {
    auto fig = two_panels();
    Axes& band = fig->axes(0);
    Navigation nav;
    nav.set_figure(fig);
    EXPECT_FALSE(nav.can_back());
    EXPECT_FALSE(nav.can_forward());
    auto drag = [&](Point from, Point to) {
        nav.begin_drag(from);
        nav.pan_to(to);
        return nav.end_drag();
    };
    const Point mid = pixel_of(*fig, band, 0.5, 0);
    ASSERT_TRUE(drag(mid, {mid.x + 45, mid.y}));
    const auto first = band.xlim();
    ASSERT_TRUE(drag(mid, {mid.x, mid.y + 40}));
    const auto second = band.ylim();
    // A drag that moves nothing is not recorded.
    EXPECT_FALSE(drag(mid, mid));

    EXPECT_TRUE(nav.back());
    EXPECT_EQ(band.xlim(), first);
    EXPECT_EQ(band.ylim(), std::make_pair(-5.0, 5.0));
    EXPECT_TRUE(nav.back());
    EXPECT_EQ(band.xlim(), std::make_pair(0.0, 1.0));
    EXPECT_FALSE(nav.can_back());
    EXPECT_FALSE(nav.back());
    EXPECT_TRUE(nav.forward());
    EXPECT_TRUE(nav.forward());
    EXPECT_EQ(band.ylim(), second);
    EXPECT_FALSE(nav.can_forward());
    // A new view after going back drops the views ahead.
    EXPECT_TRUE(nav.back());
    ASSERT_TRUE(drag(mid, {mid.x - 30, mid.y}));
    EXPECT_FALSE(nav.can_forward());
    EXPECT_TRUE(nav.home());
    EXPECT_EQ(band.xlim(), std::make_pair(0.0, 1.0));
    EXPECT_EQ(band.ylim(), std::make_pair(-5.0, 5.0));
    EXPECT_TRUE(nav.can_forward());

    // A new figure starts a new history; without one nothing moves.
    nav.set_figure(two_panels());
    EXPECT_FALSE(nav.can_back());
    EXPECT_FALSE(nav.can_forward());
    nav.set_figure(nullptr);
    EXPECT_FALSE(nav.home());
    EXPECT_FALSE(nav.back());
    EXPECT_FALSE(nav.push_view());
    EXPECT_FALSE(nav.begin_drag(mid));
    EXPECT_EQ(nav.coordinates_at(mid), "");
}

TEST(Navigation, ZoomToTheDraggedRectangle) {
    struct Case {
        double x0, y0;        // data corner where the drag starts
        double dx_px, dy_px;  // the drag in pixels
        bool zooms_x, zooms_y;
    };
    const Case cases[] = {
        {0.2, 3, 112, 150, true, true},
        {0.2, 3, -112, 150, true, true},  // dragged leftwards: the same range order
        {0.2, 3, 4, 150, false, true},    // shorter than 5 pixels across: only the energies
        {0.2, 3, 112, -4.5, true, false},
        {0.2, 3, 5, 5, true, true},
        {0.5, 0, 0, 0, false, false},  // a click
    };
    for (const auto& c : cases) {
        auto fig = two_panels();
        Axes& dos = fig->axes(1);
        Navigation nav;
        nav.set_figure(fig);
        Point a = pixel_of(*fig, dos, c.x0, c.y0), b{a.x + c.dx_px, a.y + c.dy_px};
        Point p = data_at(*fig, dos, a), q = data_at(*fig, dos, b);
        ASSERT_TRUE(nav.begin_drag(a));
        EXPECT_EQ(nav.zoom_to(b), c.zooms_x || c.zooms_y) << c.dx_px << " " << c.dy_px;
        EXPECT_EQ(nav.end_drag(), c.zooms_x || c.zooms_y);
        auto want_x = c.zooms_x ? std::make_pair(std::min(p.x, q.x), std::max(p.x, q.x))
                                : std::make_pair(0.0, 1.0);
        auto want_y = c.zooms_y ? std::make_pair(std::min(p.y, q.y), std::max(p.y, q.y))
                                : std::make_pair(-5.0, 5.0);
        EXPECT_EQ(dos.xlim(), want_x) << c.dx_px << " " << c.dy_px;
        EXPECT_EQ(dos.ylim(), want_y) << c.dx_px << " " << c.dy_px;
    }
    // A turned range stays turned: energies downwards, from 3 eV 60 pixels down the page.
    auto fig = two_panels();
    Axes& dos = fig->axes(1);
    dos.set_ylim(5, -5);
    Point a = pixel_of(*fig, dos, 0.2, 3), b{a.x + 60, a.y + 60};
    ASSERT_TRUE(zoom_to_rectangle(*fig, dos, a, b));
    EXPECT_NEAR(dos.ylim().first, 3 + 60 * 10 / 377.5, 0.03);
    EXPECT_NEAR(dos.ylim().second, 3, 0.03);
    EXPECT_LT(dos.xlim().first, dos.xlim().second);
}

TEST(Navigation, AxesUnderAPixelUppermostNavigableFirst) {
    auto fig = two_panels();
    Axes& band = fig->axes(0);
    Axes& dos = fig->axes(1);
    // Under the axis-off axes at the top left the band axes answer; an inset added later, and
    // so lying above, answers first where it is.
    Point top_left = pixel_of(*fig, band, 0.1, 4.5);
    EXPECT_EQ(axes_at(*fig, top_left), &band);
    Axes& inset = fig->add_axes(Rect{0.15, 0.7, 0.3, 0.85});
    EXPECT_EQ(axes_at(*fig, top_left), &inset);
    inset.set_visible(false);
    EXPECT_EQ(axes_at(*fig, top_left), &band);
    EXPECT_EQ(axes_at(*fig, pixel_of(*fig, dos, 0.5, 0)), &dos);
    EXPECT_EQ(axes_at(*fig, {5, 5}), nullptr);
    EXPECT_EQ(axes_at(*fig, {560, 250}), nullptr);  // between the two axes
}

TEST(Navigation, CoordinatesToAboutAPixelWithATrueMinus) {
    auto fig = two_panels();
    const Axes& band = fig->axes(0);
    const Axes& dos = fig->axes(1);
    auto at = [&](const Axes& ax, double x, double y) {
        return ax.data_to_device(850, 500).apply({x, y});  // the exact pixel, not rounded
    };
    // Band axes 448 pixels for 1 and 377.5 pixels for 10 eV: three and two decimals.
    EXPECT_EQ(coordinates_text(*fig, at(band, 0.5, 0)), "x=0.500  y=0.00");
    EXPECT_EQ(coordinates_text(*fig, at(band, 0.25, -2.5)), "x=0.250  y=\u22122.50");
    EXPECT_EQ(coordinates_text(*fig, at(band, 0.0004, -0.003)), "x=0.000  y=0.00");
    EXPECT_EQ(coordinates_text(*fig, at(dos, 0.75, 1.234)), "x=0.750  y=1.23");
    EXPECT_EQ(coordinates_text(*fig, {5, 5}), "");
    // Zoomed in, more decimals.
    fig->axes(0).set_ylim(-0.05, 0.05);
    EXPECT_EQ(coordinates_text(*fig, at(band, 0.5, -0.0123)), "x=0.500  y=\u22120.0123");

    // In pixels of the figure at its own dpi: the same data at twice the pixels.
    auto fine = two_panels(200);
    const Axes& band200 = fine->axes(0);
    Point p = band200.data_to_device(1700, 1000).apply({0.25, -2.5});
    EXPECT_NEAR(p.x, 2 * at(band, 0.25, -2.5).x, 1e-9);
    std::smatch m;
    std::string text = coordinates_text(*fine, p);
    ASSERT_TRUE(std::regex_match(text, m, std::regex("x=0\\.2500?  y=\u22122\\.500?"))) << text;
}

TEST(Navigation, AxesSharingTheirYRangeMoveTogether) {
    auto fig = two_panels();
    Axes& band = fig->axes(0);
    Axes& dos = fig->axes(1);
    Axes& other = fig->axes(2);
    fig->share_y(band, dos);
    EXPECT_EQ(fig->y_shared_with(band), std::vector<Axes*>{&dos});
    EXPECT_TRUE(fig->y_shared_with(other).empty());
    const auto other_y = other.ylim();
    Navigation nav;
    nav.set_figure(fig);
    // A pan of the bands moves the DOS's energies, not its DOS range.
    ASSERT_TRUE(nav.begin_drag(pixel_of(*fig, band, 0.5, 0)));
    nav.pan_to(pixel_of(*fig, band, 0.6, -2));
    nav.end_drag();
    EXPECT_EQ(dos.ylim(), band.ylim());
    EXPECT_NE(band.ylim(), std::make_pair(-5.0, 5.0));
    EXPECT_EQ(dos.xlim(), std::make_pair(0.0, 1.0));
    // A zoom of the DOS to -1 .. 1 eV zooms the bands' energies with it.
    ASSERT_TRUE(nav.begin_drag(pixel_of(*fig, dos, 0.2, -1)));
    EXPECT_TRUE(nav.zoom_to(pixel_of(*fig, dos, 0.8, 1)));
    nav.end_drag();
    EXPECT_NEAR(dos.ylim().first, -1, 0.05);
    EXPECT_EQ(band.ylim(), dos.ylim());
    EXPECT_EQ(other.ylim(), other_y);
    // A zoom along x alone leaves both energy ranges.
    const auto energies = band.ylim();
    ASSERT_TRUE(nav.begin_drag(pixel_of(*fig, band, 0.2, 0)));
    EXPECT_TRUE(nav.zoom_to(pixel_of(*fig, band, 0.6, 0)));
    EXPECT_EQ(band.ylim(), energies);
    EXPECT_EQ(dos.ylim(), energies);
    // Back in the history: both as they were.
    nav.end_drag();
    EXPECT_TRUE(nav.home());
    EXPECT_EQ(band.ylim(), std::make_pair(-5.0, 5.0));
    EXPECT_EQ(dos.ylim(), std::make_pair(-5.0, 5.0));
}
