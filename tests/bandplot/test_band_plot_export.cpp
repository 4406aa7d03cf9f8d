// Saving the figure of a Load (size, format, dpi, names, failures), the legend pictures and
// their built-in copies, and orvalis-cli plot.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "../cli_runner.hpp"
#include "../temp_folder.hpp"
#include "band_plot_fixture.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/figure_export.hpp"
#include "bandplot/legend_pictures.hpp"
#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/figure_formats.hpp"

using namespace orvalis;
using namespace orvalis::figure;
using orvalis::test::png_size;
using orvalis::test::read_all;
namespace fs = std::filesystem;

namespace {

// Runs the test body in another working directory and comes back.
struct InDirectory {
    // The old directory is stored before the change. The working directory belongs to the whole
    // process, so the destructor must put it back even when an assertion leaves the test early.
    explicit InDirectory(const fs::path& p) : saved(fs::current_path()) { fs::current_path(p); }
    ~InDirectory() { fs::current_path(saved); }
    fs::path saved;
};

// The shared pointer keeps the figure alive after the temporary BandPlot is gone.
std::shared_ptr<Figure> small_figure() {
    return build_band_plot(test::small_load(), PlotSettings{}, BandPlotOptions{}).fig;
}

// A new surface starts out fully transparent, which is enough here, since the tests look at its
// size alone.
void write_tiny_png(const std::string& path, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

}  // namespace

TEST(FigureExport, TwelveByEightInchesInEveryFormat) {
    test::TempFolder dir;
    auto fig = small_figure();
    EXPECT_EQ(fig->pixel_width(), 850);  // on screen: the settings' 8.5 x 5 inches

    // The return value is the path actually written. Saving uses 12 x 8 inches whatever the size
    // on screen, so 100 dpi gives 1200 x 800 pixels and 300 dpi gives 3600 x 2400.
    EXPECT_EQ(save_figure_file(*fig, dir.file("bands.png"), 100), dir.file("bands.png"));
    EXPECT_EQ(png_size(read_all(dir.file("bands.png"))), std::make_pair(1200, 800));
    save_figure_file(*fig, dir.file("bands300.PNG"), 300);
    EXPECT_EQ(png_size(read_all(dir.file("bands300.PNG"))), std::make_pair(3600, 2400));

    save_figure_file(*fig, dir.file("bands.pdf"), 300);
    std::string pdf = read_all(dir.file("bands.pdf"));
    // Searching backwards from position 0 can match at the very start only, so this tests the
    // file's first bytes.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(pdf, m, std::regex(R"(/MediaBox \[ ?0 0 ([0-9.]+) ([0-9.]+) ?\])")));
    // Page sizes are in points, 72 to the inch: 12 x 72 = 864 and 8 x 72 = 576. The 300 dpi asked
    // for must not change them.
    EXPECT_EQ(std::stod(m[1]), 864);
    EXPECT_EQ(std::stod(m[2]), 576);

    save_figure_file(*fig, dir.file("bands.eps"), 100);
    std::string eps = read_all(dir.file("bands.eps"));
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 864 576"), std::string::npos);

    save_figure_file(*fig, dir.file("bands.svg"), 100);
    std::string svg = read_all(dir.file("bands.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("width=\"864"), std::string::npos);

    // Nothing but the named files: no temporary files left behind.
    int files = 0;
    // Each regular file adds 1. Two PNG files, a PDF, an EPS and an SVG make five, so a leftover
    // would raise the count.
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 5);
}

TEST(FigureExport, NamesWithoutAnOfferedExtensionBecomePng) {
    struct Case {
        const char *chosen, *written;
    };
    const Case cases[] = {{"result", "result.png"},         {"result.PDF", "result.PDF"},
                          {"result.jpg", "result.jpg.png"}, {"a.b/c", "a.b/c.png"},
                          {"fig.svg", "fig.svg"},           {"fig.eps", "fig.eps"},
                          {"fig.ps", "fig.ps.png"}};
    // Upper case counts as the same extension and is kept. An extension that is not offered stays
    // part of the name, as in result.jpg.png, and a dot in a folder name is no extension.
    for (const auto& c : cases) EXPECT_EQ(figure_file_name(c.chosen), c.written) << c.chosen;
    // A file type picked in the chooser decides for a name without a figure extension.
    const auto* eps = &figure::figure_format(figure::FileFormat::eps);
    EXPECT_EQ(figure_file_name("result", eps), "result.eps");
    // An extension already in the name wins over the picked type.
    EXPECT_EQ(figure_file_name("result.pdf", eps), "result.pdf");

    test::TempFolder dir;
    auto fig = small_figure();
    EXPECT_EQ(save_figure_file(*fig, dir.file("result"), 50), dir.file("result.png"));
    // 12 x 50 = 600 and 8 x 50 = 400. The file exists just under the completed name, not under the
    // one passed in.
    EXPECT_EQ(png_size(read_all(dir.file("result.png"))), std::make_pair(600, 400));
    EXPECT_FALSE(fs::exists(dir.file("result")));
}

TEST(FigureExport, DpiMustBeAWholeNumberFromTenTo2400) {
    EXPECT_EQ(dpi_from_entry("100"), 100);
    EXPECT_EQ(dpi_from_entry(" 10 "), 10);
    EXPECT_EQ(dpi_from_entry("2400"), 2400);
    // Two kinds of refusal: text that is not a whole number is quoted back, even "100.0", while a
    // whole number out of range is shown as a number with the limits.
    const std::pair<const char*, const char*> bad[] = {
        {"300.5", "dpi: \"300.5\" is not a whole number"},
        {"100.0", "dpi: \"100.0\" is not a whole number"},
        {"abc", "dpi: \"abc\" is not a whole number"},
        {"", "dpi: \"\" is not a whole number"},
        {"9", "dpi: 9 is outside 10 to 2400"},
        {"2401", "dpi: 2401 is outside 10 to 2400"},
        {"-100", "dpi: -100 is outside 10 to 2400"},
    };
    for (const auto& [text, message] : bad) {
        try {
            dpi_from_entry(text);
            // Reached only if the call returns instead of throwing. The try block is used because
            // the exact message is compared as well.
            ADD_FAILURE() << text;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(FigureExport, UnwritableFilesAreNamedAndNothingIsLeft) {
    test::TempFolder dir;
    auto fig = small_figure();
    const std::string missing_folder = dir.file("no/such/folder/fig.png");
    try {
        save_figure_file(*fig, missing_folder, 100);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(missing_folder), std::string::npos) << e.what();
    }

    // A folder already has the target's name, so no file can take its place.
    fs::create_directory(dir.file("taken.png"));
    EXPECT_THROW(save_figure_file(*fig, dir.file("taken.png"), 100), Error);

    if (::geteuid() != 0) {  // root writes into read-only folders
        fs::create_directory(dir.file("locked"));
        std::ofstream(dir.file("locked/old.png")) << "earlier figure";
        // The folder can be read and entered but takes no new entries. The old file keeps its own
        // write permission, so the refusal has to come from the folder.
        fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(save_figure_file(*fig, dir.file("locked/old.png"), 100), Error);
        // Write permission returns before the check, so the folder can be removed again
        // afterwards.
        fs::permissions(dir.file("locked"), fs::perms::owner_all);
        EXPECT_EQ(read_all(dir.file("locked/old.png")), "earlier figure");
    }
}

TEST(LegendPictures, WorkingDirectoryFirstThenTheBuiltInCopy) {
    test::TempFolder dir;
    // Declared after the temporary folder, so it is destroyed first and the process has left the
    // folder before that is cleaned up. The folder is empty at this point, so the four lookups
    // must give the built-in copies.
    InDirectory here(dir.path());
    for (const char* name : {"rgb_triangle.png", "rg_line.png", "rb_line.png", "gb_line.png"}) {
        auto img = legend_picture(name);
        ASSERT_TRUE(img) << name;
        EXPECT_FALSE(img->empty()) << name;
        EXPECT_EQ(img, built_in_legend_picture(name)) << name;
    }
    // The bars are filled over columns 0..500 and rows 200..240, where two species look.
    auto bar = legend_picture("rb_line.png");
    // The size is asserted before pixels at column 500 and row 220 are read. Pixel words hold
    // alpha, red, green and blue from the top byte down, so 0xFFFF0000 is opaque red.
    ASSERT_GE(bar->width, 501);
    ASSERT_GE(bar->height, 241);
    EXPECT_EQ(bar->pixel(0, 220), 0xFFFF0000u);
    EXPECT_EQ(bar->pixel(500, 220) & 0xFF00FF00u, 0xFF000000u);  // no green, fully opaque
    EXPECT_GT(bar->pixel(500, 220) & 0xFFu, 0xF0u);

    // The odd size of 7 x 5 marks this copy, so its width tells which picture was used.
    write_tiny_png("rg_line.png", 7, 5);
    EXPECT_EQ(legend_picture("rg_line.png")->width, 7);
    std::ofstream("gb_line.png") << "not a picture";
    // A file that cannot be read as a picture does not stop the lookup; the built-in copy is used
    // instead.
    EXPECT_EQ(legend_picture("gb_line.png"), built_in_legend_picture("gb_line.png"));
    EXPECT_THROW(legend_picture("icon_band.ico"), Error);

    // A figure that needs a picture draws from the working directory's copy.
    PlotSettings s;
    // This scheme needs rg_line.png, the 7 pixel wide copy written above; colouring by species is
    // what brings in the legend axes.
    s.color_2plot = "red-green";
    BandPlotOptions o;
    o.elemental_on_bands = true;
    BandPlot p = build_band_plot(test::small_load(), s, o);
    auto& pic = static_cast<const Picture&>(*p.ax3->artists().front());
    EXPECT_EQ(pic.image->width, 7);
}

TEST(PlotCommand, SavesTheFigureOfAFolder) {
    const std::string folder = std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl";
    if (!fs::exists(folder)) GTEST_SKIP() << "example folder not present";
    test::TempFolder dir;
    // The name has no extension, so .png is added, and the printed line must show the completed
    // name. With no --dpi the size of 1200 x 800 corresponds to 100 dpi.
    orvalis::test::CliRun ok =
        orvalis::test::run_cli("plot " + folder + " --out " + dir.file("cscl") +
                               " --dos elemental --bands orbital --emin -4 --emax 6 --ymax 1");
    EXPECT_EQ(ok.status, 0) << ok.all();
    EXPECT_EQ(ok.all(), "wrote " + dir.file("cscl.png") + "\n");
    EXPECT_EQ(png_size(read_all(dir.file("cscl.png"))), std::make_pair(1200, 800));

    orvalis::test::CliRun pdf =
        orvalis::test::run_cli("plot " + folder + " --out " + dir.file("cscl.pdf") + " --dpi 300");
    EXPECT_EQ(pdf.status, 0) << pdf.all();
    EXPECT_NE(read_all(dir.file("cscl.pdf")).find("864 576"), std::string::npos);

    orvalis::test::CliRun eps =
        orvalis::test::run_cli("plot " + folder + " --out " + dir.file("cscl.eps"));
    EXPECT_EQ(eps.status, 0) << eps.all();
    EXPECT_EQ(read_all(dir.file("cscl.eps")).rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);

    // Values that cannot be used end with status 1, unknown words for an option with status 2.
    struct Bad {
        std::string args;
        int status;
        std::string message;
    };
    const Bad bad[] = {
        {"--dpi 72.5", 1, "error: dpi: \"72.5\" is not a whole number"},
        {"--emax x", 1, "error: max. Energy / eV: \"x\" is not a number"},
        {"--dos partial", 2, "--dos takes total, elemental or orbital"},
        {"--bands rainbow", 2, "--bands takes plain, elemental, orbital, project or fat"},
    };
    for (const auto& b : bad) {
        // The faulty option comes after valid ones, so it is the sole reason for the failure.
        orvalis::test::CliRun o = orvalis::test::run_cli("plot " + folder + " --out " +
                                                         dir.file("bad.png") + " " + b.args);
        EXPECT_EQ(o.status, b.status) << b.args << ": " << o.all();
        EXPECT_NE(o.all().find(b.message), std::string::npos) << o.all();
    }
    EXPECT_FALSE(fs::exists(dir.file("bad.png")));
    // Leaving out --out counts as wrong usage too.
    EXPECT_EQ(orvalis::test::run_cli("plot " + folder).status, 2);

    {
        // The look comes from the working directory's defaults file; a damaged one is said
        // and the built-in settings stand in.
        InDirectory here(dir.path());
        // The JSON breaks off after the first entry, so it cannot be parsed. The command is run
        // from this directory and finds the file there.
        std::ofstream("~default.json") << "{\"font\": \"Arial\", ";
        orvalis::test::CliRun o =
            orvalis::test::run_cli("plot " + folder + " --out " + dir.file("damaged.png"));
        EXPECT_EQ(o.status, 0) << o.all();
        // The warning must open the error output and name the file, yet the run succeeds and the
        // figure is written.
        EXPECT_EQ(o.err.rfind("warning: ", 0), 0u) << o.all();
        EXPECT_NE(o.all().find("~default.json"), std::string::npos) << o.all();
        EXPECT_TRUE(fs::exists(dir.file("damaged.png")));
    }

    const std::string mos2 = std::string(ORVALIS_REALDATA) + "/MoS2";
    // When this data set is absent just this last part is passed over; the checks above have
    // already counted.
    if (fs::exists(mos2)) {
        orvalis::test::CliRun o = orvalis::test::run_cli("plot " + mos2 + " --out " +
                                                         dir.file("mos2.png") + " --bands orbital");
        // Nine orbital columns cannot be mapped to two or three colours, so the command fails with
        // status 1 and says how many it found.
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.all().find("need 2 or 3 orbital columns; this calculation has 9"),
                  std::string::npos)
            << o.all();
    }
}
