#include <gtest/gtest.h>

#include <filesystem>

#include "../realdata.hpp"
#include "../temp_folder.hpp"
#include "analysis/contcar.hpp"
#include "analysis/csv_export.hpp"
#include "common/text_file.hpp"

using namespace orvalis;

namespace {

// The three-segment path Gamma-X, X-M, R-X (3, 3, 4 points) with two bands, species Ga and
// As, columns s, p, d and one all-zero DOS line at -4.999.
LoadResult worked_example() {
    LoadResult r;
    r.ticks = {"$\\Gamma$", "X", "M$\\mid$ R", "X"};
    r.distance = {0.0, 3 / 10.0, 6 / 10.0, 1.0};
    for (int k = 1; k <= 10; ++k) r.Band.kpts.push_back(k / 10.0);
    r.Band.energy = Array2(2, 10);
    r.Band.energy(0, 0) = -1.25;
    r.Band.energy(1, 0) = 0.5;
    r.Band.energy(0, 1) = -1.2;
    r.Band.energy(1, 1) = 0.45;
    r.species = {"Ga", "As"};
    r.DOS.orbital_names = {"s", "p", "d"};
    r.DOS.energy_DOS = {-4.999};
    r.DOS.totDOS_DOS = {0.0};
    r.partial_DOS = {{0.0}, {0.0}};
    r.orbital_DOS = {{0.0}, {0.0}, {0.0}};
    return r;
}

}  // namespace

TEST(CsvExport, WorkedExampleByteForByte) {
    const LoadResult r = worked_example();
    EXPECT_EQ(dos_csv_text(r),
              "Energy / eV, Total DOS , Ga  , As  , s , p , d\n"
              "-4.999, 0.0 , 0.0 , 0.0 , 0.0  , 0.0  , 0.0 \n");
    const std::string band = band_csv_text(r);
    const auto lines = split_lines(band);
    ASSERT_EQ(lines.size(), 11u);  // Nk + 1
    EXPECT_EQ(lines[0], "ticks, k-points, Energy / eV ");
    EXPECT_EQ(lines[1], "$\\Gamma$ , 0.1 , -1.25  , 0.5 ");
    EXPECT_EQ(lines[2], " , 0.2 , -1.2  , 0.45 ");
    const char* ticks[] = {"$\\Gamma$", "", "X", "", "", "M$\\mid$ R", "", "", "", "X"};
    for (int k = 0; k < 10; ++k) {
        const std::string_view line = lines[k + 1];
        EXPECT_EQ(line.substr(0, line.find(" , ")), ticks[k]) << "line " << k + 2;
    }
    EXPECT_EQ(lines[10], "X , 1.0 , 0.0  , 0.0 ");
}

TEST(CsvExport, TidyBandsCarryTheLabelsOfTheTrueDistanceAxis) {
    LoadResult r = worked_example();
    // Spaced by true distance, each segment's repeated end point shares its tick's place; the
    // break's two points M and R share one too. A label with a comma is quoted.
    r.true_distance_axis = BandAxis{{"$\\Gamma$", "X", "M$\\mid$ R", "X,1"},
                                    {0.0, 0.25, 0.5, 1.0},
                                    {0.0, 0.125, 0.25, 0.25, 0.375, 0.5, 0.5, 0.7, 0.85, 1.0},
                                    {6}};
    EXPECT_EQ(kpoint_labels(r),
              (std::vector<std::string>{"$\\Gamma$", "", "X", "X", "", "M", "R", "", "", "X,1"}));
    const std::string text = tidy_band_csv_text(r, "down");
    const auto lines = split_lines(text);
    ASSERT_EQ(lines.size(), 21u);  // bands x k-points + 1
    EXPECT_EQ(lines[0], "k,label,band,spin,energy");
    EXPECT_EQ(lines[1], "0.1,$\\Gamma$,1,down,-1.25");
    EXPECT_EQ(lines[10], "1.0,\"X,1\",1,down,0.0");
    EXPECT_EQ(lines[12], "0.2,,2,down,0.45");
    // Without the true-distance axis, each tick goes to the k-point nearest its place.
    r.true_distance_axis.reset();
    EXPECT_EQ(kpoint_labels(r), (std::vector<std::string>{"$\\Gamma$", "", "X", "", "",
                                                          "M$\\mid$ R", "", "", "", "X"}));
}

TEST(CsvExport, OneSpeciesWithoutOrbitalColumns) {
    LoadResult r = worked_example();
    r.species = {"Ga"};
    r.partial_DOS = {{0.5}};
    r.orbital_DOS.clear();
    EXPECT_EQ(dos_csv_text(r), "Energy / eV, Total DOS , Ga \n-4.999, 0.0 , 0.5\n");
}

// When the counts do not fit the band record the tick positions run out before the k-points:
// the counter stops at the last label instead of reading past it.
TEST(CsvExport, TickCounterStopsAtTheLastLabel) {
    LoadResult r = worked_example();
    r.distance = {0.0, 0.05};
    r.ticks = {"A", "B"};
    const std::string band = band_csv_text(r);
    const auto lines = split_lines(band);
    EXPECT_EQ(lines[1].substr(0, 4), "A , ");
    EXPECT_EQ(lines[2].substr(0, 4), "B , ");
    for (int k = 3; k <= 10; ++k) EXPECT_EQ(lines[k].substr(0, 3), " , ") << k;
}

TEST(CsvExport, FileNamesAndTheDefaultWindow) {
    test::TempFolder f;
    const std::string folder = std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl";
    const LoadResult r =
        load_electronic_properties(folder, read_species_names(folder + "/CONTCAR"), EnergyWindow{});
    auto paths = write_csv_files(r, f.file("result"));
    EXPECT_EQ(paths[0], f.file("result_DOS.csv"));
    EXPECT_EQ(paths[1], f.file("result_Band.csv"));
    write_csv_files(r, f.file("result.csv"));
    EXPECT_TRUE(std::filesystem::exists(f.file("result.csv_DOS.csv")));
    EXPECT_TRUE(std::filesystem::exists(f.file("result.csv_Band.csv")));

    const std::string dos = f.read("result_DOS.csv");
    const auto lines = split_lines(dos);
    ASSERT_EQ(lines.size(), 201u);  // n + 1
    EXPECT_EQ(lines[0], "Energy / eV, Total DOS , Cs  , Cl  , s , p , d");
    EXPECT_EQ(lines[1].substr(0, 8), "-4.999, ");
    EXPECT_EQ(lines[200].substr(0, 19), "4.951000000000001, ");
    const std::string band_text = f.read("result_Band.csv");
    const auto band = split_lines(band_text);
    ASSERT_EQ(band.size(), r.Band.nk() + 1);
    EXPECT_EQ(split_tokens(band[1]).size(),
              1 + 2 * (1 + r.Band.nb()));  // tick, then " , " and a number each
    EXPECT_EQ(dos, dos_csv_text(r));
    EXPECT_EQ(std::count(dos.begin(), dos.end(), '\n'), 201);
}

// lm-decomposed files name their columns s, py, pz, px, dxy, ...: the header uses those names.
TEST(CsvExport, OrbitalNamesFromTheFile) {
    ORVALIS_REQUIRE_REALDATA();
    const std::string folder = std::string(ORVALIS_REALDATA) + "/MoS2";
    const LoadResult r = load_electronic_properties(folder, {"Mo", "S"}, EnergyWindow{});
    const std::string header(split_lines(dos_csv_text(r))[0]);
    EXPECT_EQ(
        header,
        "Energy / eV, Total DOS , Mo  , S  , s , py , pz , px , dxy , dyz , dz2 , dxz , x2-y2");
}

TEST(CsvCommand, WritesTheSameFiles) {
    test::TempFolder f;
    const std::string folder = std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl";
    const std::string cmd = std::string(ORVALIS_CLI) + " csv " + folder + " --out " + f.file("r") +
                            " --eres 0.1 > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const LoadResult r = load_electronic_properties(folder, {"Cs", "Cl"}, EnergyWindow{-5, 5, 0.1});
    EXPECT_EQ(f.read("r_DOS.csv"), dos_csv_text(r));
    EXPECT_EQ(f.read("r_Band.csv"), band_csv_text(r));
}
