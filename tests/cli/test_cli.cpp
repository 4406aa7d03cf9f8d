// orvalis-cli as a user runs it: several folders in one call, the files of a spin-polarised
// run, and what info says of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "../analysis/procar_builder.hpp"
#include "../cli_runner.hpp"
#include "../temp_folder.hpp"
#include "analysis/csv_export.hpp"
#include "session/calculation_folder.hpp"

namespace {

namespace fs = std::filesystem;
using orvalis::test::ProcarSpec;
using orvalis::test::TempFolder;

// A calculation folder of 2 species, 3 orbital columns and 4 band k-points on Gamma-X, X-M;
// with `spins` 2 both PROCAR files hold a spin-down channel whose states lie 0.3 eV higher.
void write_folder(const std::string& folder, int spins) {
    fs::create_directories(folder);
    ProcarSpec band, dos;
    band.nk = 4;
    dos.nk = 3;
    ProcarSpec band_down = band, dos_down = dos;
    band_down.energy = dos_down.energy = [](int i, int j) { return -1.7 + j + 0.125 * i; };
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    };
    write("PROCAR_band", spins == 2 ? orvalis::test::spin_procar_text(band, band_down)
                                    : orvalis::test::procar_text(band));
    write("PROCAR_DOS", spins == 2 ? orvalis::test::spin_procar_text(dos, dos_down)
                                   : orvalis::test::procar_text(dos));
    write("CONTCAR", "GaAs\n1.0\n1 0 0\n0 1 0\n0 0 1\nGa As\n1 1\nDirect\n0 0 0\n0.25 0.25 0.25\n");
    write("POINTS.json", "[2, 2]");
    write("KPOINTS",
          "Electronic band structure of Cubic, primitive, cP \n4 \nReciprocal \n"
          "0.0000 0.0000 0.0000     1   \\Gamma \n0.0000 0.5000 0.0000     1   X \n\n"
          "0.0000 0.5000 0.0000     1   X \n0.5000 0.5000 0.0000     1   M \n\n");
}

TEST(Cli, SeveralFoldersAreAllDoneAndFailuresNamed) {
    TempFolder root;
    write_folder(root.file("GaAs"), 1);
    write_folder(root.file("GaAs-spin"), 2);
    fs::create_directory(root.file("empty"));
    fs::create_directory(root.file("out"));
    const std::string folders =
        root.file("GaAs") + " " + root.file("empty") + " " + root.file("GaAs-spin");
    const auto plot =
        orvalis::test::run_cli("plot " + folders + " --out " + root.file("out") + " --format pdf");
    EXPECT_EQ(plot.status, 1) << plot.all();
    EXPECT_TRUE(fs::exists(root.file("out/GaAs.pdf")));
    EXPECT_TRUE(fs::exists(root.file("out/GaAs-spin.pdf")));
    EXPECT_NE(plot.err.find("error: " + root.file("empty") + ": lacks CONTCAR"), std::string::npos)
        << plot.err;

    const auto csv = orvalis::test::run_cli("csv " + root.file("GaAs") + " " +
                                            root.file("GaAs-spin") + " --out " + root.file("out"));
    EXPECT_EQ(csv.status, 0) << csv.all();
    for (const char* f :
         {"GaAs_DOS.csv", "GaAs_Band.csv", "GaAs-spin_DOS_up.csv", "GaAs-spin_Band_down.csv"})
        EXPECT_TRUE(fs::exists(root.file(std::string("out/") + f))) << f;

    // Several folders need an existing folder to write into.
    EXPECT_EQ(orvalis::test::run_cli("csv " + folders + " --out " + root.file("none")).status, 1);
}

TEST(Cli, SpinPolarisedRunWritesEachChannelInTheOneChannelLayout) {
    TempFolder root;
    write_folder(root.file("run"), 2);
    const auto load = std::make_shared<const orvalis::LoadResult>(
        orvalis::open_and_load(root.file("run"), orvalis::EnergyWindow{}));
    ASSERT_TRUE(load->spin_down);

    const auto both =
        orvalis::test::run_cli("csv " + root.file("run") + " --out " + root.file("r"));
    ASSERT_EQ(both.status, 0) << both.all();
    EXPECT_EQ(root.read("r_DOS_up.csv"), orvalis::dos_csv_text(*load));
    EXPECT_EQ(root.read("r_Band_up.csv"), orvalis::band_csv_text(*load));
    EXPECT_EQ(root.read("r_DOS_down.csv"), orvalis::dos_csv_text(*load->spin_down));
    EXPECT_EQ(root.read("r_Band_down.csv"), orvalis::band_csv_text(*load->spin_down));
    EXPECT_FALSE(fs::exists(root.file("r_DOS.csv")));

    const auto down =
        orvalis::test::run_cli("csv " + root.file("run") + " --spin down --out " + root.file("d"));
    ASSERT_EQ(down.status, 0) << down.all();
    EXPECT_TRUE(fs::exists(root.file("d_Band_down.csv")));
    EXPECT_FALSE(fs::exists(root.file("d_Band_up.csv")));

    // A run with one channel has no spin down.
    write_folder(root.file("one"), 1);
    const auto none =
        orvalis::test::run_cli("csv " + root.file("one") + " --spin down --out " + root.file("n"));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("one spin channel"), std::string::npos) << none.err;
    EXPECT_EQ(orvalis::test::run_cli("csv " + root.file("one") + " --spin sideways --out " +
                                     root.file("n"))
                  .status,
              2);
}

TEST(Cli, InfoSaysWhatWasRead) {
    TempFolder root;
    write_folder(root.file("run"), 2);
    const auto o = orvalis::test::run_cli("info --json " + root.file("run"));
    ASSERT_EQ(o.status, 0) << o.all();
    const auto j = nlohmann::json::parse(o.out);
    EXPECT_EQ(j["spins"], 2);
    EXPECT_EQ(j["noncollinear"], false);
    EXPECT_EQ(j["kpath_source"], "POINTS.json");
    EXPECT_EQ(j["kpoints_band_file"], 4);
    // Spin down lies 0.3 eV above spin up: each channel has its own edges, the Load's are
    // those of both together.
    EXPECT_DOUBLE_EQ(j["spin_edges"]["up"]["vbm"].get<double>(), -2.0 + 0.25);
    EXPECT_DOUBLE_EQ(j["spin_edges"]["down"]["vbm"].get<double>(), -1.7 + 0.25);
    EXPECT_DOUBLE_EQ(j["vbm"].get<double>(), -1.7 + 0.25);
    EXPECT_DOUBLE_EQ(j["cbm"].get<double>(), -1.0);
    EXPECT_TRUE(j["band_spin_edges"].contains("down"));

    const auto text = orvalis::test::run_cli("info " + root.file("run"));
    EXPECT_NE(text.out.find("read:            2 spin channels"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("; 2 spin channels; ticks from POINTS.json"), std::string::npos)
        << text.out;
}

}  // namespace
