#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "../cli_runner.hpp"
#include "../realdata.hpp"
#include "../temp_folder.hpp"
#include "analysis/contcar.hpp"
#include "analysis/dos_histogram.hpp"
#include "analysis/load_pipeline.hpp"
#include "analysis/procar_reader.hpp"
#include "common/error.hpp"
#include "procar_builder.hpp"
#include "session/calculation_folder.hpp"
#include "session/load_summary.hpp"

using namespace orvalis;
using test::ProcarSpec;
using test::TempFolder;

namespace {

const std::string real = ORVALIS_REALDATA;

// A small complete folder: 2 species (1 + 1 ions), 3 orbital columns, 4 band k-points on
// the path Gamma-X, X-M (2 + 2 points) and 3 DOS k-points.
void write_small_folder(const TempFolder& f) {
    ProcarSpec band;
    band.nk = 4;
    band.occupation = [](int, int) { return 0.0; };  // the band run's occupations play no part
    ProcarSpec dos;
    dos.nk = 3;
    dos.energy = [](int i, int j) { return -1.5 + j + 0.25 * i; };  // VBM -1.0 (band 0 occupied)
    f.write("PROCAR_band", test::procar_text(band));
    f.write("PROCAR_DOS", test::procar_text(dos));
    for (const auto& [name, text] : test::gaas_path_files()) f.write(name, text);
}

LoadResult load(const std::string& folder, const std::string& minE = "-5",
                const std::string& maxE = "5", const std::string& eres = "0.05") {
    return load_folder(folder, read_species_names(folder + "/CONTCAR"), {minE, maxE, eres});
}

}  // namespace

TEST(LoadPipeline, MoS2FolderLoads) {
    ORVALIS_REQUIRE_REALDATA();
    LoadResult r = load(real + "/MoS2");
    EXPECT_EQ(r.list_energy, (std::array<std::string, 3>{"-5", "5", "0.05"}));
    EXPECT_EQ(r.species, (std::vector<std::string>{"Mo", "S"}));
    EXPECT_EQ(r.species_counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.ticks, (std::vector<std::string>{"$\\Gamma$", "M", "K", "$\\Gamma$"}));
    EXPECT_EQ(r.distance, (std::vector<double>{0.0, 20 / 60.0, 40 / 60.0, 1.0}));
    EXPECT_EQ(r.Band.kpts.front(), 1 / 60.0);
    EXPECT_EQ(r.Band.kpts.back(), 1.0);
    EXPECT_EQ(r.DOS.kpts.back(), 72.0);  // the DOS record keeps its k-point numbers
    ASSERT_EQ(r.Energy_DOS.size(), 200u);
    EXPECT_EQ(r.DOS.energy_DOS, r.Energy_DOS);
    EXPECT_EQ(r.DOS.totDOS_DOS.size(), 200u);
    EXPECT_EQ(r.partial_DOS.size(), 2u);
    EXPECT_EQ(r.orbital_DOS.size(), 9u);
    EXPECT_EQ(r.contrib.n2, 2u);
    EXPECT_EQ(r.contrib_orbital.n2, 9u);
    EXPECT_EQ(r.Band.DOS_element_new.n2, 2u);
    // Energies relative to the VBM of the DOS run: its highest occupied state sits at 0.
    double top = -1e9;
    for (std::size_t j = 0; j < r.DOS.nb(); ++j)
        for (std::size_t k = 0; k < r.DOS.nk(); ++k)
            if (r.DOS.occ(j, k) > 0.01) top = std::max(top, r.DOS.energy(j, k));
    EXPECT_EQ(top, 0.0);
    EXPECT_NEAR(r.band_vbm - r.vbm, 0.0035, 1e-4);
    EXPECT_EQ(r.Band.energy(12, 0), -0.73255065 - r.vbm);
    // Species sums of the DOS histogram add up to the ions' share of the total.
    double total = 0, species = 0;
    for (std::size_t i = 0; i < 200; ++i) {
        total += r.DOS.totDOS_DOS[i];
        species += r.partial_DOS[0][i] + r.partial_DOS[1][i];
    }
    EXPECT_GT(total, 0.0);
    EXPECT_NEAR(species / total, 1.0, 0.2);
}

TEST(LoadPipeline, DosRunSetsTheZeroOfBothRecords) {
    TempFolder f;
    write_small_folder(f);
    LoadResult r = load(f.path());
    EXPECT_EQ(r.vbm, -1.0);
    EXPECT_EQ(r.band_vbm, -1000.0);  // nothing occupied in the band run
    EXPECT_EQ(r.Band.energy(0, 0), -2.0 - -1.0);
    EXPECT_EQ(r.DOS.energy(0, 2), 0.0);
    EXPECT_EQ(r.ticks, (std::vector<std::string>{"$\\Gamma$", "X", "M"}));
    EXPECT_EQ(r.Band.kpts, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
}

// A window narrower than one step loads with empty histograms; the bands are all there.
TEST(LoadPipeline, WindowNarrowerThanOneStepGivesEmptyHistograms) {
    TempFolder f;
    write_small_folder(f);
    const LoadResult r = load(f.path(), "1", "1.02", "0.05");
    EXPECT_TRUE(r.Energy_DOS.empty());
    EXPECT_TRUE(r.DOS.totDOS_DOS.empty());
    ASSERT_EQ(r.partial_DOS.size(), 2u);
    EXPECT_TRUE(r.partial_DOS[0].empty());
    EXPECT_EQ(r.Band.nk(), 4u);
}

// A folder whose PROCAR_DOS holds other ions than PROCAR_band is refused, naming both files and
// what differs: the species sums of the two records would be of other atoms.
TEST(LoadPipeline, RefusesPairsOfDifferentRuns) {
    ProcarSpec dos;
    dos.nk = 3;
    struct Case {
        const char* name;
        std::string dos_text;
        std::string message;
    };
    ProcarSpec more_ions = dos;
    more_ions.ni = 3;
    ProcarSpec more_ions_f = more_ions;
    more_ions_f.orbitals = {"s", "p", "d", "f"};
    const Case cases[] = {
        {"more ions", test::procar_text(more_ions), "/PROCAR_DOS: has 3 ions, but "},
        {"more ions, other columns and two spin channels",
         test::spin_procar_text(more_ions_f, more_ions_f), "/PROCAR_DOS: has 3 ions, but "},
    };
    for (const Case& c : cases) {
        TempFolder f;
        write_small_folder(f);
        f.write("PROCAR_DOS", c.dos_text);
        std::string msg = "no error";
        try {
            load(f.path());
        } catch (const Error& e) {
            msg = e.what();
        }
        EXPECT_EQ(msg.rfind(f.path() + c.message, 0), 0u) << c.name << ": " << msg;
        EXPECT_NE(msg.find(f.path() + "/PROCAR_band"), std::string::npos) << msg;
    }
}

// A band run and a DOS run that differ in what does not make the result wrong load, each record
// for its own part, with what differs named in the Load, the status line and `info`.
TEST(LoadPipeline, PairsOfDifferentRunsLoadWithTheDifferenceNamed) {
    ProcarSpec band;
    band.nk = 4;
    ProcarSpec dos;
    dos.nk = 3;
    dos.energy = [](int i, int j) { return -1.5 + j + 0.25 * i; };  // VBM -1.0
    ProcarSpec nine = dos;
    nine.orbitals = {"s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"};
    ProcarSpec down = dos;
    down.energy = [](int i, int j) { return -1.2 + j + 0.25 * i; };  // VBM -0.7
    down.occupation = [](int, int j) { return j == 0 ? 1.0 : 0.0; };
    ProcarSpec noncollinear = band;
    noncollinear.noncollinear = true;
    struct Case {
        std::string name, band_text, dos_text;
        std::vector<std::string> differences;
        std::string summary;
    } cases[] = {
        {"9 orbital columns in the DOS run, 3 in the band run",
         test::procar_text(band),
         test::procar_text(nine),
         {"orbital columns: PROCAR_DOS has 9 (s py pz px dxy dyz dz2 dxz x2-y2), PROCAR_band 3 "
          "(s p d); the orbital DOS follows PROCAR_DOS, the orbital colours of the bands "
          "PROCAR_band"},
         "; 1 spin channel; the band and DOS runs differ in orbital columns; ticks from"},
        {"a spin-polarised DOS run beside a band run of one channel",
         test::procar_text(band),
         test::spin_procar_text(dos, down),
         {"spin channels: PROCAR_DOS holds 2, PROCAR_band 1; the DOS is that of both channels "
          "together (their sum), and its VBM over both is the zero of energy"},
         "; 1 spin channel; the band and DOS runs differ in spin channels; ticks from"},
        {"a spin-polarised band run beside a DOS run of one channel",
         test::spin_procar_text(band, band),
         test::procar_text(dos),
         {"spin channels: PROCAR_band holds 2, PROCAR_DOS 1; the bands of both channels are "
          "drawn together as one channel"},
         "; 1 spin channel; the band and DOS runs differ in spin channels; ticks from"},
        {"a non-collinear band run beside a collinear spin-polarised DOS run with 9 columns",
         test::procar_text(noncollinear),
         test::spin_procar_text(nine, nine),
         {"orbital columns: PROCAR_DOS has 9 (s py pz px dxy dyz dz2 dxz x2-y2), PROCAR_band 3 "
          "(s p d); the orbital DOS follows PROCAR_DOS, the orbital colours of the bands "
          "PROCAR_band",
          "spin channels: PROCAR_DOS holds 2, PROCAR_band 1; the DOS is that of both channels "
          "together (their sum), and its VBM over both is the zero of energy",
          "non-collinear: PROCAR_band is a non-collinear run (its total blocks read), PROCAR_DOS "
          "is not"},
         "(non-collinear: total block read); the band and DOS runs differ in orbital columns, "
         "spin channels and non-collinear; ticks from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder f;
        write_small_folder(f);
        f.write("PROCAR_band", c.band_text);
        f.write("PROCAR_DOS", c.dos_text);
        const LoadResult r = load(f.path());
        EXPECT_EQ(r.run_differences, c.differences);
        EXPECT_EQ(r.spins, 1);
        EXPECT_FALSE(r.spin_down);
        EXPECT_NE(summary_line(r).find(c.summary), std::string::npos) << summary_line(r);
        // Each record keeps its own columns.
        EXPECT_EQ(r.orbital_DOS.size(), r.DOS.no());
        EXPECT_EQ(r.contrib_orbital.n2, r.Band.no());
        EXPECT_EQ(r.Band.nk(), 4u);
    }

    // Two DOS channels beside one band channel: the zero is the VBM over both (here in spin
    // down), and every DOS curve is the sum of the two channels' curves.
    TempFolder f;
    write_small_folder(f);
    f.write("PROCAR_DOS", test::spin_procar_text(dos, down));
    const LoadResult r = load(f.path());
    EXPECT_DOUBLE_EQ(r.vbm, -0.7);
    EXPECT_EQ(r.DOS.nb(), 4u);  // the bands of spin up, then those of spin down
    Procar read = read_procar_file(f.file("PROCAR_DOS"));
    std::vector<double> sum(r.Energy_DOS.size(), 0.0);
    for (Energy& e : read.channels) {
        for (double& v : e.energy.data) v -= r.vbm;
        const DosHistogram h = sum_partial_DOS(e, e.totDOS, -5, 5, 0.05);
        ASSERT_EQ(h.values.size(), sum.size());
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += h.values[i];
    }
    ASSERT_EQ(r.DOS.totDOS_DOS.size(), sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i) EXPECT_NEAR(r.DOS.totDOS_DOS[i], sum[i], 1e-12);

    // orvalis-cli info says it too: a line of the text and a key of the JSON (absent when the
    // runs agree).
    f.write("PROCAR_DOS", test::procar_text(nine));
    const std::string text = orvalis::test::run_cli("info " + f.path()).out;
    EXPECT_NE(text.find("\nruns differ:     orbital columns: PROCAR_DOS has 9 "), std::string::npos)
        << text;
    const auto j =
        nlohmann::json::parse(orvalis::test::run_cli("info " + f.path() + " --json").out);
    EXPECT_EQ(j["run_differences"].size(), 1u);
    write_small_folder(f);
    const auto same =
        nlohmann::json::parse(orvalis::test::run_cli("info " + f.path() + " --json").out);
    EXPECT_FALSE(same.contains("run_differences"));
}

// A spin-polarised run: the zero is the VBM over both channels (here in spin down), each
// channel keeps its own edges, and the down channel is a complete result of its own.
TEST(LoadPipeline, TwoSpinChannelsShareTheZeroOfEnergy) {
    TempFolder f;
    write_small_folder(f);
    ProcarSpec band_up, band_down, dos_up, dos_down;
    band_up.nk = band_down.nk = 4;
    dos_up.nk = dos_down.nk = 3;
    dos_up.energy = [](int i, int j) { return -1.5 + j + 0.25 * i; };    // VBM -1.0
    dos_down.energy = [](int i, int j) { return -1.2 + j + 0.25 * i; };  // VBM -0.7
    dos_down.occupation = [](int, int j) { return j == 0 ? 1.0 : 0.0; };
    f.write("PROCAR_band", test::spin_procar_text(band_up, band_down));
    f.write("PROCAR_DOS", test::spin_procar_text(dos_up, dos_down));
    const LoadResult r = load(f.path());
    EXPECT_EQ(r.spins, 2);
    EXPECT_DOUBLE_EQ(r.vbm, -0.7);
    EXPECT_DOUBLE_EQ(r.spin_edges[0].vbm, -1.0);
    EXPECT_DOUBLE_EQ(r.spin_edges[1].vbm, -0.7);
    EXPECT_DOUBLE_EQ(r.cbm, -0.5);  // band 1 of spin up at its lowest k-point
    ASSERT_TRUE(r.spin_down);
    const LoadResult& d = *r.spin_down;
    EXPECT_EQ(d.Band.nk(), 4u);
    EXPECT_DOUBLE_EQ(d.DOS.energy(0, 2), -1.2 + 0.5 + 0.7);
    EXPECT_DOUBLE_EQ(r.DOS.energy(0, 2), -1.5 + 0.5 + 0.7);
    EXPECT_EQ(d.ticks, r.ticks);
    EXPECT_EQ(d.Band.kpts, r.Band.kpts);
    EXPECT_EQ(d.Energy_DOS, r.Energy_DOS);
    EXPECT_NE(d.DOS.totDOS_DOS, r.DOS.totDOS_DOS);
    EXPECT_EQ(d.partial_DOS.size(), 2u);
    EXPECT_FALSE(d.spin_down);
}

// Each file or entry that does not fit is refused with a message naming it; nothing is
// returned, so the caller's previous results stay as they were.
TEST(LoadPipeline, RefusesWhatDoesNotFit) {
    struct Case {
        std::string name, file, text, minE, maxE, eres, message;
    } cases[] = {
        {"ion counts beyond the ions", "CONTCAR", "x\n1\n1 0 0\n0 1 0\n0 0 1\nGa As\n2 1\n", "-5",
         "5", "0.05", "/CONTCAR:7: the ion counts add up to 3 ions, but "},
        {"counts and names differ", "CONTCAR", "x\n1\n1 0 0\n0 1 0\n0 0 1\nGa As\n1\n", "-5", "5",
         "0.05", "/CONTCAR:7: the number of ion counts is 1, but line 6 names 2 species"},
        {"counts not whole numbers", "CONTCAR", "x\n1\n1 0 0\n0 1 0\n0 0 1\nGa As\n1 1.5\n", "-5",
         "5", "0.05",
         "/CONTCAR:7: expected the number of ions of each species as whole numbers, found \"1.5\""},
        {"empty count list", "POINTS.json", "[]", "-5", "5", "0.05",
         "/POINTS.json: holds an empty list"},
        {"counts against the band file", "POINTS.json", "[2, 3]", "-5", "5", "0.05",
         "/POINTS.json: the segment counts add up to 5 k-points, but "},
        {"not JSON", "POINTS.json", "[2, 2", "-5", "5", "0.05",
         "/POINTS.json:1: is not valid JSON"},
        {"KPOINTS without blank lines", "KPOINTS",
         "t\n4\nReciprocal\n0 0 0 1 G\n0 1 0 1 X\n0 1 0 1 X\n1 1 0 1 M\n", "-5", "5", "0.05",
         "/KPOINTS: the number of segments (point blocks separated by blank lines) is 1, but "},
        {"resolution 0", "", "", "-5", "5", "0",
         "Energy resolution / eV: 0 must be greater than 0"},
        {"window too wide", "", "", "-5", "1e308", "0.05",
         "the energy window from -5 to 1e+308 eV is too wide for the energy resolution 0.05 eV"},
        {"entry not a number", "", "", "-5", "five", "0.05",
         "max. Energy / eV: \"five\" is not a number"},
        {"malformed PROCAR_band", "PROCAR_band", "PROCAR lm decomposed\n# of k-points: 4\n", "-5",
         "5", "0.05", "/PROCAR_band:2: expected the header"},
        {"missing PROCAR_DOS", "PROCAR_DOS", "", "-5", "5", "0.05", "/PROCAR_DOS: cannot be read"},
    };
    for (const auto& c : cases) {
        TempFolder f;
        write_small_folder(f);
        if (c.name.rfind("missing", 0) == 0)
            std::filesystem::remove(f.file(c.file));
        else if (!c.file.empty())
            f.write(c.file, c.text);
        std::string msg = "no error";
        try {
            load_folder(f.path(), {"Ga", "As"}, {c.minE, c.maxE, c.eres});
        } catch (const Error& e) {
            msg = e.what();
        }
        const std::string expected = (c.file.empty() ? "" : f.path()) + c.message;
        EXPECT_EQ(msg.rfind(expected, 0), 0u)
            << c.name << "\n  got:      " << msg << "\n  expected: " << expected;
    }
}

TEST(InfoCommand, JsonOfTheMoS2Folder) {
    ORVALIS_REQUIRE_REALDATA();
    orvalis::test::CliRun o = orvalis::test::run_cli("info " + real + "/MoS2 --json");
    ASSERT_EQ(o.status, 0) << o.all();
    auto j = nlohmann::json::parse(o.all());
    EXPECT_EQ(j["species"], nlohmann::json({"Mo", "S"}));
    EXPECT_EQ(j["kpoints_band"], 60);
    EXPECT_EQ(j["kpoints_dos"], 72);
    EXPECT_EQ(j["orbital_columns"], 9);
    EXPECT_NEAR(j["band_gap"].get<double>(), 1.6648, 5e-5);
    EXPECT_EQ(j["ticks"][0], "$\\Gamma$");
    EXPECT_FALSE(j.contains("second_spin_ignored"));
}

// A spin-polarised run loads; the Load draws on the spin-up channel.
TEST(InfoCommand, SpinPolarisedFolderLoads) {
    ORVALIS_REQUIRE_REALDATA();
    TempFolder f;
    std::filesystem::copy_file(real + "/spin-polarised/PROCAR", f.file("PROCAR_band"));
    std::filesystem::copy_file(real + "/spin-polarised/PROCAR", f.file("PROCAR_DOS"));
    f.write("CONTCAR", "x\n1\n1 0 0\n0 1 0\n0 0 1\nA B\n20 5\n");
    f.write("POINTS.json", "[8]");
    std::string k = "t\n8\nReciprocal\n0 0 0 1 \\Gamma\n";
    for (int i = 0; i < 6; ++i) k += "0 0 0 1\n";
    f.write("KPOINTS", k + "0 0 0 1 X\n\n");
    orvalis::test::CliRun o = orvalis::test::run_cli("info " + f.path() + " --json");
    ASSERT_EQ(o.status, 0) << o.all();
    const auto j = nlohmann::json::parse(o.all());
    EXPECT_EQ(j["kpoints_dos"], 8);
    EXPECT_EQ(j["bands"], 112);
    EXPECT_EQ(j["vbm"].get<double>(), 3.54285402);
}

TEST(InfoCommand, MalformedFileExitsOneWithTheMessage) {
    TempFolder f;
    write_small_folder(f);
    f.write("POINTS.json", "[2, 3]");
    orvalis::test::CliRun o = orvalis::test::run_cli("info " + f.path());
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.all(), "error: " + f.path() +
                           "/POINTS.json: the segment counts add up to 5 k-points, but " +
                           f.path() + "/PROCAR_band has 4\n");
    EXPECT_EQ(orvalis::test::run_cli("info").status, 2);
}

// The example folder of the repository opens and loads with both projection plots available.
TEST(LoadPipeline, ExampleFolderLoads) {
    LoadResult r = load(std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl");
    EXPECT_EQ(r.species, (std::vector<std::string>{"Cs", "Cl"}));
    EXPECT_EQ(r.Band.no(), 3u);
    EXPECT_GT(r.gap, 1.0);
    EXPECT_EQ(r.ticks.front(), "$\\Gamma$");
    EXPECT_EQ(r.ticks.back(), "R");
}
