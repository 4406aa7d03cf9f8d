// Labels with formulas, text sizes that are exact in points at every dpi, and the default font
// each figure carries.
#include <cairo.h>
#include <gtest/gtest.h>

#include "figure/cairo_renderer.hpp"
#include "figure/figure.hpp"
#include "figure/math_text.hpp"
#include "figure/render.hpp"

using namespace orvalis::figure;

TEST(MathText, HighSymmetryLabelsAndAxisLabels) {
    using R = std::vector<TextRun>;
    // Each case pairs a label with the runs parse_math_text must give, in drawing order. A run is
    // its text, whether it is italic, its scale relative to the label's size and its rise in em,
    // so {"1", false, 0.7, -0.2} is an upright 1 at 70 % size, lowered by a fifth of an em.
    struct Case {
        const char* label;
        R want;
    };
    const Case cases[] = {
        {"X", R{{"X", false, 1, 0}}},
        {"$\\Gamma$", R{{"\u0393", false, 1, 0}}},
        {"$\\Sigma_1$", R{{"\u03A3", false, 1, 0}, {"1", false, 0.7, -0.2}}},
        {"$X_1$", R{{"X", true, 1, 0}, {"1", false, 0.7, -0.2}}},
        {"M$\\mid$ R", R{{"M\u2009|\u2009 R", false, 1, 0}}},
        {"Wavevector $k$", R{{"Wavevector ", false, 1, 0}, {"k", true, 1, 0}}},
        {"$E-E_F$ / eV", R{{"E", true, 1, 0},
                           {"\u2009\u2212\u2009", false, 1, 0},
                           {"E", true, 1, 0},
                           {"F", true, 0.7, -0.2},
                           {" / eV", false, 1, 0}}},
        {"$x^{2}_{ab}$", R{{"x", true, 1, 0}, {"2", false, 0.7, 0.4}, {"ab", true, 0.7, -0.2}}},
        {"costs $5", R{{"costs $5", false, 1, 0}}},
        // A sign, and operators in scripts, stand without spaces.
        {"$-x$", R{{"\u2212", false, 1, 0}, {"x", true, 1, 0}}},
        {"$\\times10^{-6}$", R{{"\u00D710", false, 1, 0}, {"\u22126", false, 0.7, 0.4}}},
        {"$a=b$", R{{"a", true, 1, 0}, {"\u2009=\u2009", false, 1, 0}, {"b", true, 1, 0}}},
        {"\\$ and $\\alpha$", R{{"$ and ", false, 1, 0}, {"\u03B1", true, 1, 0}}},
    };
    for (const auto& c : cases) {
        auto got = parse_math_text(c.label);
        // The assertion ends the test when the counts differ, because the loop below indexes both
        // lists with one i and would read past the shorter one.
        ASSERT_EQ(got.size(), c.want.size()) << c.label << " -> " << plain_text(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.want[i].text) << c.label;
            EXPECT_EQ(got[i].italic, c.want[i].italic) << c.label << " run " << i;
            EXPECT_DOUBLE_EQ(got[i].scale, c.want[i].scale) << c.label;
            EXPECT_DOUBLE_EQ(got[i].rise_em, c.want[i].rise_em) << c.label;
        }
    }
}

namespace {
// Holds a 100 by 100 pixel surface, its context and a renderer for the metrics tests. The
// unique_ptr member rules out copying, so the two raw cairo handles are released once.
struct Surface {
    explicit Surface(double dpi) {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
        cr = cairo_create(s);
        // A point is 1/72 inch, so dpi / 72 is the pixels per point: 1.389 at 100 dpi, 4.167 at
        // 300.
        r = std::make_unique<CairoRenderer>(cr, 100, 100, dpi / 72.0, true);
    }
    ~Surface() {
        // The renderer draws through cr, so it goes first. Left to its member destructor it would
        // go only after this body, when cr and s are already released.
        r.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    cairo_surface_t* s;
    cairo_t* cr;
    std::unique_ptr<CairoRenderer> r;
};
}  // namespace

TEST(TextMetrics, SizesInPointsAreExactAtEveryDpi) {
    Surface at100(100), at300(300);
    // 16 points at 100 dpi: an em of 16 * 100 / 72 = 22.2 pixels.
    FontSpec f100{"Times New Roman", 16 * 100 / 72.0};
    FontSpec f300{"Times New Roman", 16 * 300 / 72.0};
    // The tolerance of 0.01 fails a size rounded to whole pixels, such as 22 for 22.222.
    EXPECT_NEAR(at100.r->loaded_font_size(f100), 22.222, 0.01);
    EXPECT_NEAR(at300.r->loaded_font_size(f300), 66.667, 0.01);
    for (const char* label : {"Wavevector $k$", "$E-E_F$ / eV", "Density of States"}) {
        auto runs = parse_math_text(label);
        TextMetrics a = at100.r->measure_text(runs, f100);
        TextMetrics b = at300.r->measure_text(runs, f300);
        EXPECT_GT(a.width, 50) << label;
        // The dpi ratio is 300 / 100 = 3, so widths and heights must grow by just that. Glyph
        // advances rounded to whole pixels would drift from it.
        EXPECT_NEAR(b.width / a.width, 3.0, 0.002) << label;
        EXPECT_NEAR(b.ascent / a.ascent, 3.0, 0.002) << label;
    }
    // Liberation Serif stands in for Times New Roman: its capital M is 0.889 em wide.
    TextMetrics m = at100.r->measure_text(parse_math_text("MMMMMMMMMM"), f100);
    // Ten capitals of 0.889 em at 22.222 pixels per em come to about 197.6 pixels.
    EXPECT_NEAR(m.width, 10 * 0.889 * 22.222, 0.5);
}

TEST(TextMetrics, FormulasSetItalicsAndSubscriptsSmaller) {
    Surface s(100);
    FontSpec f{"Times New Roman", 22.2};
    double plain = s.r->measure_text(parse_math_text("Sigma1"), f).width;
    (void)plain;
    TextMetrics sub = s.r->measure_text(parse_math_text("$\\Sigma_1$"), f);
    // The same two characters without markup: the 1 stays at full size on the baseline, as a
    // reference for the subscript.
    TextMetrics big = s.r->measure_text(parse_math_text("\u03A31"), f);
    EXPECT_LT(sub.width, big.width);                  // the subscript is smaller
    // A rise of -0.2 em at 22.2 pixels lowers the digit by about 4.4 pixels, well over the margin
    // of 2.
    EXPECT_GT(sub.ink_descent, big.ink_descent + 2);  // and lowered below the baseline
}

TEST(FigureFont, TextsTakeTheFontOfTheirOwnFigure) {
    auto make = [](const std::string& family, double size) {
        auto fig = std::make_shared<Figure>(3, 2, 100);
        fig->set_default_font(family, size);
        Axes& ax = fig->add_axes(Rect{0.2, 0.2, 0.9, 0.9});
        ax.set_xlim(0, 1);
        ax.set_ylim(0, 1);
        ax.plot({0, 1}, {0, 1}, LineOptions{Color{}, 1, "line"});
        return fig;
    };
    // Building a second figure between the pieces of the first leaves the first's font alone.
    auto serif = make("Times New Roman", 16);
    auto sans = make("Arial", 9);
    for (auto* fig : {serif.get(), sans.get()}) {
        Axes& ax = fig->axes(0);
        ax.set_xlabel("Wavevector $k$");
        ax.text(0.1, 0.5, "Total DOS");
        ax.legend();
    }
    const Axes& s = serif->axes(0);
    EXPECT_EQ(s.axis(Axis::x).label->second.family, "Times New Roman");
    EXPECT_EQ(s.axis(Axis::x).label->second.size_pt, 16);
    EXPECT_EQ(s.axis(Axis::y).tick_style.size_pt, 16);
    // The cast is unchecked and relies on the text being the last artist added. The legend() call
    // that follows it does not disturb this, as the legend is read through legend_state().
    EXPECT_EQ(static_cast<const Text&>(*s.artists().back()).style.family, "Times New Roman");
    EXPECT_EQ(sans->axes(0).legend_state()->style.family, "Arial");
    EXPECT_EQ(sans->axes(0).legend_state()->style.size_pt, 9);

    // Drawn alternately, each figure gives the same picture every time.
    RasterImage a1 = render_image(*serif), b1 = render_image(*sans);
    // The second serif picture follows a sans one, so font settings left over from the other
    // figure would show as changed pixels.
    RasterImage a2 = render_image(*serif), b2 = render_image(*sans);
    EXPECT_EQ(a1.data, a2.data);
    EXPECT_EQ(b1.data, b2.data);
    // Both figures have the same size, line and texts, so the font alone sets them apart. Without
    // this check, fonts ignored by both would pass the two comparisons above.
    EXPECT_NE(a1.data, b1.data);

    // An axes outside any figure takes the engine's default.
    Axes alone(Rect{0, 0, 1, 1});
    EXPECT_EQ(alone.axis(Axis::x).tick_style.family, "DejaVu Sans");
    EXPECT_EQ(alone.axis(Axis::x).tick_style.size_pt, 10);
}
