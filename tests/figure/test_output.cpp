// Files and images of a figure: sizes in pixels and points, true EPS, one drawing path.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

#include "../temp_folder.hpp"
#include "common/error.hpp"
#include "figure/cairo_renderer.hpp"
#include "figure/figure.hpp"
#include "figure/figure_formats.hpp"
#include "figure/render.hpp"
#include "two_columns.hpp"

using namespace orvalis::figure;
using orvalis::test::png_size;
using orvalis::test::read_all;
using orvalis::test::two_columns;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<Figure> sample_figure(double w, double h) {
    auto fig = std::make_shared<Figure>(w, h);
    Axes& ax = fig->add_axes(two_columns(), 0);
    ax.plot({0, 0.5, 1}, {-1, 1, 0}, LineOptions{named_color("red"), 2, "band"});
    ax.set_xlabel("Wavevector $k$");
    return fig;
}

}  // namespace

TEST(Output, PngHasInchesTimesDpiPixels) {
    auto fig = sample_figure(12, 8);
    EXPECT_EQ(png_size(png_bytes(*fig, 100)), std::make_pair(1200, 800));
    EXPECT_EQ(png_size(png_bytes(*fig, 37)), std::make_pair(444, 296));
    auto img = render_image(*fig);
    EXPECT_EQ(img.width, 1200);
    EXPECT_EQ(img.height, 800);
    fig->set_size_inches(8.5, 5);
    std::string at300 = png_bytes(*fig, 300);
    EXPECT_EQ(png_size(at300), std::make_pair(2550, 1500));
    // The file carries its resolution (11811 pixels per metre), so it prints at 8.5 x 5 in.
    auto phys = at300.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_EQ(at300.substr(phys + 4, 9), std::string("\x00\x00\x2e\x23\x00\x00\x2e\x23\x01", 9));
}

TEST(Output, VectorFilesHaveThePageSizeInPoints) {
    auto fig = sample_figure(12, 8);
    std::string pdf = pdf_bytes(*fig);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(pdf, m, std::regex(R"(/MediaBox \[ ?0 0 ([0-9.]+) ([0-9.]+) ?\])")));
    EXPECT_EQ(std::stod(m[1]), 864);
    EXPECT_EQ(std::stod(m[2]), 576);

    std::string eps = eps_bytes(*fig);
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 864 576\n"), std::string::npos);

    std::string svg = svg_bytes(*fig);
    EXPECT_NE(svg.find("width=\"864pt\" height=\"576pt\""), std::string::npos);
}

TEST(Output, SaveChoosesTheFormatByExtensionAndWritesAtomically) {
    orvalis::test::TempFolder dir;
    auto fig = sample_figure(4, 3);
    for (const char* name : {"a.png", "b.PDF", "c.eps", "d.svg"}) {
        save_figure(*fig, dir.file(name), 50);
        EXPECT_GT(fs::file_size(dir.file(name)), 100u) << name;
    }
    EXPECT_EQ(png_size(read_all(dir.file("a.png"))), std::make_pair(200, 150));
    EXPECT_EQ(read_all(dir.file("b.PDF")).rfind("%PDF", 0), 0u);
    EXPECT_THROW(save_figure(*fig, dir.file("e.jpg"), 50), orvalis::Error);
    try {
        save_figure(*fig, dir.file("e.ps"), 50);
        ADD_FAILURE() << ".ps is not one of the formats";
    } catch (const orvalis::Error& e) {
        EXPECT_NE(std::string(e.what()).find("unknown figure format '.ps' (use .png, .pdf, .eps or "
                                             ".svg)"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_THROW(save_figure(*fig, dir.file("missing/f.png"), 50), orvalis::Error);
    // Nothing but the four figures is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 4);
}

// A long output followed and given up: the strips of a PNG are reported up to the whole, the
// bytes are those of the output without a follower, and a cancel, at any point up to the
// writing, writes nothing and leaves a file of that name as it was.
TEST(Output, ProgressFollowsTheStripsAndCancelWritesNothing) {
    orvalis::test::TempFolder dir;
    auto fig = sample_figure(4, 3);
    std::mutex seen_lock;
    std::vector<std::size_t> seen;
    std::size_t parts = 0;
    OutputProgress follow;
    follow.advanced = [&](std::size_t done, std::size_t of) {
        const std::lock_guard<std::mutex> lock(seen_lock);
        seen.push_back(done);
        parts = of;
    };
    follow.cancelled = [] { return false; };
    save_figure(*fig, dir.file("followed.png"), 600, &follow);
    EXPECT_GT(parts, 1u);
    ASSERT_EQ(seen.size(), parts);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.front(), 1u);
    EXPECT_EQ(seen.back(), parts);
    EXPECT_EQ(read_all(dir.file("followed.png")), png_bytes(*fig, 600));

    // How many questions are answered "go on" before the cancel: a PNG is asked once per strip
    // and once before the file is written, a vector file before and after drawing.
    const int png_strips = static_cast<int>(parts);
    struct Case {
        const char* name;
        int answers_before_cancel;
    } cases[] = {{"old.png", 0}, {"old.png", 2}, {"old.png", png_strips},
                 {"old.pdf", 0}, {"old.pdf", 1}, {"old.svg", 1}};
    for (const Case& c : cases) {
        std::ofstream(dir.file(c.name)) << "yesterday";
        std::atomic<int> asked{0};  // asked from the drawing threads
        OutputProgress stop;
        stop.cancelled = [&] { return asked++ >= c.answers_before_cancel; };
        EXPECT_THROW(save_figure(*fig, dir.file(c.name), 600, &stop), OutputCancelled) << c.name;
        EXPECT_EQ(read_all(dir.file(c.name)), "yesterday") << c.name;
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 4);
}

TEST(Output, OneTableOfFormatsByExtension) {
    std::vector<std::string> extensions, descriptions;
    for (const auto& f : figure_formats()) {
        extensions.emplace_back(f.extension);
        descriptions.emplace_back(f.description);
        EXPECT_EQ(f.vector, f.id != FileFormat::png) << f.extension;
        EXPECT_EQ(&figure_format(f.id), &f);
    }
    EXPECT_EQ(extensions, (std::vector<std::string>{".png", ".pdf", ".eps", ".svg"}));
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{"Portable Network Graphics", "PDF",
                                        "Encapsulated Postscript", "Scalable Vector Graphics"}));
    EXPECT_EQ(figure_file_filter(),
              "Portable Network Graphics (*.png);;PDF (*.pdf);;Encapsulated Postscript (*.eps);;"
              "Scalable Vector Graphics (*.svg)");
    EXPECT_EQ(figure_format_of_filter("PDF (*.pdf)"), &figure_format(FileFormat::pdf));
    EXPECT_EQ(figure_format_of_filter("All files (*)"), nullptr);
    struct Case {
        const char* path;
        const FigureFormat* want;
    };
    const Case cases[] = {
        {"fig.png", &figure_format(FileFormat::png)},
        {"a/b.Svg", &figure_format(FileFormat::svg)},
        {"x.tar.EPS", &figure_format(FileFormat::eps)},
        {"fig.ps", nullptr},
        {"fig", nullptr},
        {"a.pdf/fig", nullptr},
        {".png", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(figure_format_of(c.path), c.want) << c.path;
    EXPECT_EQ(figure_extensions_text(), ".png, .pdf, .eps or .svg");
}

TEST(Output, ScreenImageAndPngAreTheSameDrawing) {
    auto fig = sample_figure(3, 2);
    RasterImage img = render_image(*fig, 100);
    std::string png = png_bytes(*fig, 100);
    struct Reader {
        const std::string& s;
        std::size_t pos = 0;
    } reader{png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* d, unsigned int n) {
            auto* r = static_cast<Reader*>(c);
            if (r->pos + n > r->s.size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(d, r->s.data() + r->pos, n);
            r->pos += n;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(s), img.width);
    ASSERT_EQ(cairo_image_surface_get_height(s), img.height);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    int differ = 0;
    for (int y = 0; y < img.height; ++y)
        differ += std::memcmp(d + y * stride, img.data.data() + y * img.stride, 4 * img.width) != 0;
    cairo_surface_destroy(s);
    EXPECT_EQ(differ, 0);
}

namespace {

// A figure with everything a band-structure figure draws: many crossing and dashed lines,
// filled areas, formulas, a legend, a picture, grid lines; at 300 dpi it spans many strips.
std::shared_ptr<Figure> busy_figure(Color background) {
    auto fig = std::make_shared<Figure>(6, 4);
    fig->background = background;
    Axes& band = fig->add_axes(two_columns(), 0);
    Axes& dos = fig->add_axes(two_columns(), 1);
    std::vector<double> k;
    for (int i = 0; i < 120; ++i) k.push_back(i / 119.0);
    for (int b = 0; b < 40; ++b) {
        std::vector<double> e;
        for (double x : k) e.push_back(-6 + 0.3 * b + 0.8 * std::cos(7 * x * (1 + b % 3) + b));
        LineOptions opt{b % 2 ? named_color("black") : named_color("red"), 1.5, {}};
        if (b % 3 == 0) opt.dashes = {3.7, 1.6};
        band.plot(k, e, opt);
    }
    band.set_ylim(-5, 5);
    band.grid(true);
    band.set_ticks(Axis::x, {0, 0.4, 1}, {"$\\Gamma$", "M$\\mid$ K", "A"});
    band.set_ylabel("$E-E_F$ / eV");
    std::vector<double> energy, dos_values;
    for (int i = 0; i < 400; ++i) {
        energy.push_back(-5 + i / 40.0);
        dos_values.push_back(1 + std::sin(3.0 * i / 40.0));
    }
    dos.fill_betweenx(energy, dos_values, 0, Color{0.7, 0.7, 0.7, 0.6});
    dos.plot(dos_values, energy, LineOptions{named_color("green"), 2, "Total DOS"});
    dos.set_ylim(-5, 5);
    dos.legend(LegendOptions{12, {}});
    auto picture = std::make_shared<RasterImage>();
    picture->width = picture->height = 16;
    picture->stride = 64;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint32_t v = 0xFF000000u | (x * 16u << 16) | (y * 16u << 8) | 0x80u;
            picture->data.insert(picture->data.end(), reinterpret_cast<unsigned char*>(&v),
                                 reinterpret_cast<unsigned char*>(&v) + 4);
        }
    Axes& inset = fig->add_axes(Rect{0.4, 0.7, 0.5, 0.85});
    inset.show_picture(picture);
    return fig;
}

// The figure drawn as one picture on one thread, and what cairo's own PNG writer makes of it.
struct WholePicture {
    RasterImage image;
    std::string png;
};
WholePicture draw_whole(const Figure& fig, double dpi) {
    WholePicture w;
    w.image.width = static_cast<int>(std::round(fig.width_in() * dpi));
    w.image.height = static_cast<int>(std::round(fig.height_in() * dpi));
    w.image.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w.image.width);
    w.image.data.assign(static_cast<std::size_t>(w.image.stride) * w.image.height, 0);
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        w.image.data.data(), CAIRO_FORMAT_ARGB32, w.image.width, w.image.height, w.image.stride);
    cairo_t* cr = cairo_create(s);
    {
        CairoRenderer r(cr, w.image.width, w.image.height, dpi / 72.0, true);
        draw_figure(fig, r);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_write_to_png_stream(
        s,
        [](void* out, const unsigned char* d, unsigned int n) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(d), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &w.png);
    cairo_surface_destroy(s);
    return w;
}

int rows_that_differ(const RasterImage& a, const RasterImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int differ = 0;
    for (int y = 0; y < a.height; ++y)
        differ += std::memcmp(a.data.data() + static_cast<std::size_t>(y) * a.stride,
                              b.data.data() + static_cast<std::size_t>(y) * b.stride,
                              4 * static_cast<std::size_t>(a.width)) != 0;
    return differ;
}

RasterImage decoded(const std::string& png) {
    auto img = decode_png(reinterpret_cast<const unsigned char*>(png.data()), png.size());
    return img ? *img : RasterImage{};
}

}  // namespace

// The screen image is drawn in strips on several threads and the PNG strip by strip; both
// must give exactly the pixels of the figure drawn whole, and the PNG the colour type and
// colours cairo's own writer gives (RGB when opaque; RGBA, unpremultiplied, when not).
TEST(Output, StripsGiveThePixelsOfTheWholePicture) {
    for (Color background : {Color{1, 1, 1, 1}, Color{1, 1, 0.9, 0.5}}) {
        auto fig = busy_figure(background);
        for (double dpi : {100.0, 300.0}) {
            SCOPED_TRACE("dpi " + std::to_string(dpi) + ", alpha " + std::to_string(background.a));
            WholePicture whole = draw_whole(*fig, dpi);
            EXPECT_EQ(rows_that_differ(render_image(*fig, dpi), whole.image), 0);
            std::string png = png_bytes(*fig, dpi);
            EXPECT_EQ(png[25], whole.png[25]) << "colour type";
            EXPECT_EQ(rows_that_differ(decoded(png), decoded(whole.png)), 0);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// A process forked after the drawing threads started (as Python's multiprocessing does) has
// none of them: it must draw on its own thread, not wait for helpers that are not there.
TEST(Output, AForkedProcessDrawsWithoutTheHelperThreads) {
    if (address_sanitizer)
        GTEST_SKIP() << "the address sanitizer's runtime of clang 14 is not safe to fork with "
                        "other threads running (its child hangs now and then in the runtime)";
    auto fig = busy_figure(Color{1, 1, 1, 1});
    const RasterImage before = render_image(*fig, 100);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);  // a drawing that waits for missing threads ends here, as a failure
        bool same = rows_that_differ(render_image(*fig, 100), before) == 0 &&
                    decode_png(reinterpret_cast<const unsigned char*>(png_bytes(*fig, 150).data()),
                               png_bytes(*fig, 150).size())
                        .has_value();
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the forked process did not finish its drawing";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
