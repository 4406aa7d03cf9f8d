// orvalis-cli kpath and kpoints: the same generator and writer as the KPOINTS dialog.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "../cli_runner.hpp"
#include "common/text_file.hpp"
#include "kpath/kpoints_writer.hpp"

namespace orvalis {
namespace {

namespace fs = std::filesystem;

TEST(KpathCli, FaceCentredCubicAsJson) {
    orvalis::test::CliRun r = orvalis::test::run_cli("kpath --lattice cF --json");
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["lattice"], "Cubic, face-centered, cF");
    EXPECT_EQ(j["variant"], "FCC");
    EXPECT_EQ(j["points"].size(), 6u);
    EXPECT_EQ(j["points"]["Gamma"]["Sym"], "\\Gamma");
    EXPECT_EQ(j["points"]["K"]["point"], nlohmann::json::parse("[0.375, 0.375, 0.75]"));
    EXPECT_EQ(j["path"].size(), 10u);
    EXPECT_EQ(j["path"][0], nlohmann::json::parse(R"(["Gamma", "X"])"));
    // Lengths are taken in fractional coordinates: the shortest segment gets 10 points and the
    // others are scaled to it and cut to whole numbers. Gamma to X is 0.7071 long against 0.1768
    // for the third segment, which gives 40; K to Gamma is 0.9186 long, and 51.96 becomes 51.
    EXPECT_EQ(j["counts"], nlohmann::json::parse("[40, 20, 10, 51, 48, 17, 10, 20, 17, 17]"));
    EXPECT_EQ(j["total"], 250);
    // Shortest round-trip reals in the Python-like layout.
    EXPECT_NE(r.out.find(R"("Gamma": {"point": [0.0, 0.0, 0.0], "Sym": "\\Gamma"})"),
              std::string::npos);
}

TEST(KpathCli, SkipUnticksAndRescales) {
    orvalis::test::CliRun r =
        orvalis::test::run_cli("kpath --lattice 'Cubic, primitive, cP' --skip 1,2,6 --json");
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    // Positions given to --skip count from 1. The flags cover all six segments, while the counts
    // below cover just the three still ticked.
    EXPECT_EQ(j["ticked"], nlohmann::json::parse("[false, false, true, true, true, false]"));
    // Skipping changes the scale as well as the list: the shortest segment left, sqrt(2)/2 long,
    // now gets the 10 points, and Gamma to R gets 10 * sqrt(3/2) = 12.2, cut to 12.
    EXPECT_EQ(j["counts"], nlohmann::json::parse("[10, 12, 10]"));
    EXPECT_EQ(j["total"], 32);

    orvalis::test::CliRun hex = orvalis::test::run_cli("kpath --lattice hP --json");
    EXPECT_NE(hex.out.find("[0.33333, 0.33333, 0.5]"), std::string::npos);
}

TEST(KpathCli, WrongValuesExitOneWithAClearMessage) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"kpath --lattice xF", "error: --lattice: \"xF\" is neither"},
        {"kpath --lattice tI --a abc", "error: --a: \"abc\" is not a number"},
        {"kpath --lattice tI --a 0", "lattice parameter a = 0"},
        {"kpath --points 10.5", "--points: \"10.5\" is not a whole number"},
        {"kpath --points 1", "Minimum # of points: 1 is below 2"},
        {"kpath --alpha 100 --beta 80", "no triclinic table"},
        {"kpath --lattice hR --alpha 90", "shortest segment P --> Z is nearly of length zero"},
        {"kpath --lattice cP --points 80000",
         "error: Minimum # of points: 80000 would give segment Gamma --> R"},
        {"kpath --lattice tI --a 1e308 --c 1e308",
         "error: lattice parameters a = 1e+308 and c = 1e+308 Ang are too large"},
        {"kpath --lattice cP --skip 7", "--skip: 7 is not a segment of the CUB path (1 to 6)"},
        {"kpoints --lattice cP --out /nonexistent-folder",
         "cannot write into folder /nonexistent-folder"},
    };
    for (const auto& c : cases) {
        orvalis::test::CliRun r = orvalis::test::run_cli(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        // The first newline has to be the last character, so the message is one terminated line.
        // Empty output would satisfy this too, as npos equals size() - 1 at size 0; the message
        // search before it rules that out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    // An unknown option or a required one left out gives status 2, apart from the unusable values
    // above, which give 1.
    EXPECT_EQ(orvalis::test::run_cli("kpath --nonsense").status, 2);
    EXPECT_EQ(orvalis::test::run_cli("kpoints --lattice cP").status, 2);  // --out is required
}

// A path whose counts are refused is still listed, and the message names the positions that
// --skip needs to leave the degenerate segments out; with them skipped the listing works.
TEST(KpathCli, RefusedCountsStillListThePathAndNameTheSkip) {
    // At alpha = 90 the points P and Z coincide, so segment 2 has length zero and cannot set the
    // scale for the other counts. Segment 7 is degenerate in the same way.
    orvalis::test::CliRun r = orvalis::test::run_cli("kpath --lattice hR --alpha 90");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("  2 [x] P --> Z\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("total:"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("(--skip 2,7 leaves them out)"), std::string::npos) << r.err;
    EXPECT_EQ(orvalis::test::run_cli("kpath --lattice hR --alpha 90 --skip 2,7").status, 0);
}

TEST(KpathCli, KpointsWritesTheBytesOfTheWriter) {
    // mkdtemp overwrites the X's in its argument, so the template is a writable array. Both runs
    // write the same two file names, which is why each gets its own subfolder.
    char tmpl[] = "/tmp/orvalis-kpoints-cli-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    fs::create_directory(dir / "cli");
    fs::create_directory(dir / "core");
    orvalis::test::CliRun r = orvalis::test::run_cli(
        "kpoints --lattice tI --a 2 --c 3 --points 7 --skip 3 --out " + (dir / "cli").string());
    ASSERT_EQ(r.status, 0) << r.err;

    K_points k("Tetragonal, body-centered, tI", 2, 1, 3, 90, 90, 90, 7);
    auto t = k.Kpoint_path();
    Path ticked = t->path;
    // Index 2 is position 3 of --skip, so both sides leave out the same segment.
    ticked.erase(ticked.begin() + 2);
    write_kpoints_files((dir / "core").string(), "Tetragonal, body-centered, tI", k, t->points,
                        ticked);
    for (const char* name : {"KPOINTS", "POINTS.json"})
        EXPECT_EQ(read_text_file((dir / "cli" / name).string()),
                  read_text_file((dir / "core" / name).string()))
            << name;
    EXPECT_NE(read_text_file((dir / "cli" / "KPOINTS").string()).find("   \\Sigma_1 \n"),
              std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orvalis
