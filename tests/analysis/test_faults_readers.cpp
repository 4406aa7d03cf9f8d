// Inputs on which the fuzz harnesses (fuzz/) once found a reader failing; each case is also
// kept in fuzz/regressions/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "analysis/dos_histogram.hpp"
#include "analysis/kaxis.hpp"
#include "analysis/procar_reader.hpp"
#include "bandplot/plot_settings.hpp"
#include "common/error.hpp"

using namespace orvalis;
namespace fs = std::filesystem;

namespace {

std::string file_with(const std::string& name, const std::string& text) {
    fs::path d = fs::temp_directory_path() / ("orvalis-faults-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::ofstream(d / name, std::ios::binary) << text;
    return (d / name).string();
}

}  // namespace

// A count too large for a double made the JSON library throw its own exception type, which
// escaped the Load as something other than a message about the file.
TEST(ReaderFaults, PointsJsonWithAnOutOfRangeNumberIsReportedAsTheFilesError) {
    for (const char* text : {"[20e444444444444, 20]", "[1e400]", "-1e999"}) {
        const std::string path = file_with("POINTS.json", text);
        try {
            read_points_json(path);
            FAIL() << "accepted " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_NE(std::string(e.what()).find("out of range"), std::string::npos) << e.what();
        }
    }
}

// Counts whose sum does not fit in 64 bits: refused naming POINTS.json instead of overflowing.
TEST(ReaderFaults, PointsJsonCountsWhoseSumOverflowsAreRefused) {
    Energy band;
    band.energy = Array2(1, 3);
    band.kpts = {1, 2, 3};
    const std::vector<std::string_view> kpoints{"t",         "3", "Reciprocal",
                                                "0 0 0 1 A", "",  "0 0 1 1 B"};
    try {
        get_distance(band, {9223372036854775807LL, 9223372036854775807LL, 3}, kpoints, "KPOINTS",
                     "POINTS.json");
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.file(), "POINTS.json");
    }
}

// An energy window whose maximum lies far below its minimum: no bins, and the count is not
// converted from a double beyond the range of long long.
TEST(ReaderFaults, EnergyWindowFarBelowItsMinimumGivesNoBins) {
    EXPECT_LT(dos_bin_count(1e22, 0, 1), 1);
    EXPECT_LT(dos_bin_count(0, -1e30, 1e-3), 1);
    EXPECT_EQ(dos_bin_count(-5, 5, 0.05), 200);
}

// A header announcing 9223372036854775807 ions: refused as more than the file holds, without
// overflowing while the rows are counted.
TEST(ReaderFaults, ProcarHeaderWithCountsAtThe64BitLimitIsRefused) {
    const std::string text =
        "PROCAR lm decomposed\n# of k-points:    1         # of bands:   1         # of ions: "
        "9223372036854775807\n\n k-point    1 :    0.0 0.0 0.0     weight = 1.0\n";
    try {
        get_energies(text, "PROCAR_DOS");
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.line(), 2);
        EXPECT_NE(std::string(e.what()).find("more than the file holds"), std::string::npos)
            << e.what();
    }
}

// A POINTS.json (or defaults file) nested 100,000 deep once crashed the program: the message
// about its entry printed the entry, walking it level by level until the stack ran out.
TEST(ReaderFaults, DeeplyNestedJsonIsRefusedAndNoMessageWalksAnEntry) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {deep, ":1: nests lists and objects more than 64 levels deep"},
        {"[2, " + deep + "]", ":1: nests lists and objects more than 64 levels deep"},
        {"[2, [[[1]]]]", ": entry 2 (a list) is not a whole number"},
        {"[2, {\"a\": [1]}]", ": entry 2 (an object) is not a whole number"},
        {"[2, \"" + std::string(5000, 'x') + "\"]", ": entry 2 (\"xxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        const std::string path = file_with("POINTS.json", c.text);
        try {
            read_points_json(path);
            ADD_FAILURE() << "accepted " << c.text.substr(0, 40);
        } catch (const Error& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(path + c.message), std::string::npos) << msg.substr(0, 200);
            EXPECT_LT(msg.size(), 400u);
        }
    }
    const std::string defaults = file_with("~default.json", deep);
    EXPECT_NE(read_defaults_file(defaults).problem.find(defaults + ":1: nests lists and objects"),
              std::string::npos);
}
