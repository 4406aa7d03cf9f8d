// The empty plot: its axes, labels, ranges and switches, and the pixels it draws.
#include <gtest/gtest.h>

#include "bandplot/empty_plot.hpp"
#include "figure/figure.hpp"
#include "figure/render.hpp"

using namespace orvalis::figure;
using orvalis::PlotSettings;

namespace {

bool dark(std::uint32_t argb) {
    return ((argb >> 16) & 0xFF) < 90 && ((argb >> 8) & 0xFF) < 90 && (argb & 0xFF) < 90;
}

int dark_pixels(const RasterImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += dark(img.pixel(x, y));
    return n;
}

}  // namespace

TEST(EmptyPlot, BuiltInSettingsGiveTheFigureOfTheMainWindow) {
    PlotSettings s;
    auto fig = orvalis::create_empty_plot_figure(s, -5, 5);
    ASSERT_TRUE(fig);
    EXPECT_EQ(fig->pixel_width(), 850);
    EXPECT_EQ(fig->pixel_height(), 500);
    EXPECT_EQ(fig->dpi(), 100);
    ASSERT_EQ(fig->axes().size(), 3u);
    const Axes& band = *fig->axes()[0];
    const Axes& dos = *fig->axes()[1];
    const Axes& ax3 = *fig->axes()[2];
    EXPECT_NEAR(band.cell().x0, 0.1, 1e-12);
    EXPECT_NEAR(band.cell().x1, 0.627, 5e-4);
    EXPECT_NEAR(dos.cell().x0, 0.686, 5e-4);
    EXPECT_NEAR(dos.cell().x1, 0.95, 1e-12);
    EXPECT_EQ(band.ylim(), std::make_pair(-5.0, 5.0));
    EXPECT_EQ(dos.ylim(), std::make_pair(-5.0, 5.0));
    EXPECT_EQ(band.xlim(), std::make_pair(0.0, 1.0));
    EXPECT_EQ(dos.xlim(), std::make_pair(0.0, 1.0));
    EXPECT_TRUE(band.grid_on());
    EXPECT_TRUE(dos.grid_on());
    ASSERT_TRUE(band.axis(Axis::x).label);
    EXPECT_EQ(band.axis(Axis::x).label->first, "Wavevector $k$");
    EXPECT_EQ(band.axis(Axis::x).label->second.size_pt, 16);
    EXPECT_EQ(band.axis(Axis::x).label->second.family, "Times New Roman");
    EXPECT_EQ(band.axis(Axis::y).label->first, "Energy / eV");
    EXPECT_EQ(dos.axis(Axis::x).label->first, "Density of States");
    EXPECT_FALSE(dos.axis(Axis::y).label);
    EXPECT_EQ(band.axis(Axis::x).tick_style.size_pt, 14);
    EXPECT_EQ(dos.axis(Axis::x).tick_style.size_pt, 16);
    EXPECT_EQ(band.axis(Axis::y).tick_style.size_pt, 16);  // the base size
    for (const Axes* ax : {&band, &dos}) {
        ASSERT_EQ(ax->artists().size(), 1u);
        auto& zero = static_cast<const Line&>(*ax->artists()[0]);
        EXPECT_EQ(zero.x, (std::vector<double>{0, 1}));
        EXPECT_EQ(zero.y, (std::vector<double>{0, 0}));
        EXPECT_EQ(zero.width_pt, 1.5);
        EXPECT_EQ(zero.color, (Color{0, 0, 0, 1}));
        EXPECT_TRUE(ax->axis(Axis::x).tick_labels_visible);
        EXPECT_TRUE(ax->axis(Axis::y).tick_labels_visible);
    }
    EXPECT_FALSE(ax3.frame_on());
    EXPECT_FALSE(ax3.background_on());
    EXPECT_FALSE(ax3.axis(Axis::x).ticks_visible);
    EXPECT_TRUE(ax3.artists().empty());
    EXPECT_NEAR(ax3.cell().y1, 0.95, 1e-12);
}

TEST(EmptyPlot, SettingsChooseLabelsSizesRangesAndSwitches) {
    PlotSettings s;
    s.label_energy_DOS = true;
    s.size_DOS_number = 11;
    s.size_DOS_x = 13;
    s.size_DOS_y = 19;
    s.ticks_DOS = false;
    s.ticks_energy = false;
    s.label_ticks = false;
    s.grid_energy = false;
    s.figure_size_x = 10;
    s.figure_size_y = 6;
    s.font = "Arial";
    s.size_band_energy = 12;
    auto fig = orvalis::create_empty_plot_figure(s, -3, 2);
    EXPECT_EQ(fig->pixel_width(), 1000);
    EXPECT_EQ(fig->pixel_height(), 600);
    const Axes& band = *fig->axes()[0];
    const Axes& dos = *fig->axes()[1];
    EXPECT_EQ(fig->default_font_family(), "Arial");
    EXPECT_EQ(fig->default_font_size(), 12);
    EXPECT_EQ(band.axis(Axis::y).tick_style.size_pt, 12);
    EXPECT_EQ(band.axis(Axis::y).tick_style.family, "Arial");
    EXPECT_EQ(band.ylim(), std::make_pair(-3.0, 2.0));
    EXPECT_EQ(dos.ylim(), std::make_pair(-3.0, 2.0));
    // The DOS energy label takes the size of the DOS numbers; its text label that of DOS x.
    ASSERT_TRUE(dos.axis(Axis::y).label);
    EXPECT_EQ(dos.axis(Axis::y).label->first, "Energy / eV");
    EXPECT_EQ(dos.axis(Axis::y).label->second.size_pt, 11);
    EXPECT_EQ(dos.axis(Axis::x).label->second.size_pt, 13);
    EXPECT_FALSE(band.axis(Axis::x).label);
    EXPECT_FALSE(band.grid_on());
    EXPECT_FALSE(dos.axis(Axis::x).tick_labels_visible);
    EXPECT_TRUE(dos.axis(Axis::x).ticks_visible);
    EXPECT_FALSE(band.axis(Axis::y).tick_labels_visible);
    EXPECT_TRUE(band.axis(Axis::x).tick_labels_visible);
    EXPECT_TRUE(dos.axis(Axis::y).tick_labels_visible);
}

TEST(EmptyPlot, PixelsOfZeroLinesFramesAndLabels) {
    PlotSettings s;
    auto fig = orvalis::create_empty_plot_figure(s, -5, 5);
    RasterImage img = render_image(*fig);
    ASSERT_EQ(img.width, 850);
    ASSERT_EQ(img.height, 500);
    // Band axes 85..533 wide, 60..437.5 high; DOS axes 583..807.5 wide.
    // Zero line: 1.5 points = 2 pixels across rows 248 and 249 on both axes, end to end.
    for (int x : {90, 300, 530, 590, 700, 805}) {
        EXPECT_TRUE(dark(img.pixel(x, 248))) << x;
        EXPECT_TRUE(dark(img.pixel(x, 249))) << x;
        EXPECT_FALSE(dark(img.pixel(x, 246))) << x;
        EXPECT_FALSE(dark(img.pixel(x, 251))) << x;
    }
    // Frames: one-pixel lines on the box edges.
    EXPECT_TRUE(dark(img.pixel(85, 150)));
    EXPECT_TRUE(dark(img.pixel(533, 150)));
    EXPECT_TRUE(dark(img.pixel(300, 60)));
    EXPECT_TRUE(dark(img.pixel(300, 437)));
    EXPECT_TRUE(dark(img.pixel(583, 150)));
    EXPECT_TRUE(dark(img.pixel(700, 60)));
    EXPECT_FALSE(dark(img.pixel(300, 150)));  // inside: white (or grey grid)
    // Grid lines are light grey, not dark: at energy 2 (row 173.5) inside the band axes.
    std::uint32_t grid = img.pixel(300, 173);
    EXPECT_FALSE(dark(grid));
    EXPECT_LT(grid & 0xFF, 0xF0);
    // Labels: "Wavevector k" under the band axes, "Energy / eV" at their left, "Density of
    // States" under the DOS axes; no energy label beside the DOS axes.
    EXPECT_GT(dark_pixels(img, 230, 462, 390, 500), 150);
    EXPECT_GT(dark_pixels(img, 15, 170, 50, 330), 150);
    EXPECT_GT(dark_pixels(img, 610, 462, 780, 500), 150);
    EXPECT_EQ(dark_pixels(img, 536, 100, 546, 400), 0);
    // Nothing above the axes and right of the DOS axes.
    EXPECT_EQ(dark_pixels(img, 0, 0, 850, 55), 0);
    EXPECT_EQ(dark_pixels(img, 825, 0, 850, 500), 0);
}

TEST(EmptyPlot, BlankedTickLabelsKeepTheirMarks) {
    PlotSettings s;
    RasterImage on = render_image(*orvalis::create_empty_plot_figure(s, -5, 5));
    s.ticks_DOS = false;
    RasterImage off = render_image(*orvalis::create_empty_plot_figure(s, -5, 5));
    // The tick labels "0.0" and "1.0" under the DOS axes show only while switched on (the
    // axis label moves up into the room they leave).
    for (int x0 : {565, 790}) {
        EXPECT_GT(dark_pixels(on, x0, 444, x0 + 35, 464), 50) << x0;
        EXPECT_EQ(dark_pixels(off, x0, 444, x0 + 35, 464), 0) << x0;
    }
    // The tick marks below the frame stay: at x = 0, 0.5, 1 (583, 695, 807).
    for (int x : {583, 807}) {
        EXPECT_TRUE(dark(on.pixel(x, 440))) << x;
        EXPECT_TRUE(dark(off.pixel(x, 440))) << x;
    }
}
