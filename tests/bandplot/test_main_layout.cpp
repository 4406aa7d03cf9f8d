// The main layout of the band-structure figure: band axes left, DOS axes right.
#include <gtest/gtest.h>

#include "bandplot/main_layout.hpp"

using namespace orvalis::figure;
using orvalis::main_layout;

TEST(GridSpec, MainLayoutPutsBandAndDosAxesWhereTheFigureNeedsThem) {
    GridSpec g = main_layout();
    Rect band = g.cell(0), dos = g.cell(1);
    EXPECT_NEAR(band.x0, 0.1, 1e-12);
    EXPECT_NEAR(band.x1, 0.1 + 0.85 / 2.15 * 2 * 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(band.x1, 0.627, 5e-4);
    EXPECT_NEAR(dos.x0, 0.686, 5e-4);
    EXPECT_NEAR(dos.x1, 0.95, 1e-12);
    // Gap between the columns: 0.15 of the mean column width.
    EXPECT_NEAR(dos.x0 - band.x1, 0.15 * 0.85 / 2.15, 1e-12);
    EXPECT_EQ(band.y0, dos.y0);
    EXPECT_EQ(band.y1, dos.y1);
    EXPECT_NEAR(band.y0, GridSpecDefaults::bottom, 1e-12);
    EXPECT_NEAR(band.y1, GridSpecDefaults::top, 1e-12);
}
