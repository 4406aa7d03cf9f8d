// orvalis-cli as a user runs it: several folders in one call, the files of a spin-polarised
// run, and what info says of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "../analysis/procar_builder.hpp"
#include "../cli_runner.hpp"
#include "../temp_folder.hpp"
#include "analysis/csv_export.hpp"
#include "analysis/load_view.hpp"
#include "analysis/projection_groups.hpp"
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
        orvalis::open_and_load(root.file("run"), orvalis::EnergyTexts{}));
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

// A metal as VASP leaves it, drawn about its Fermi energy: the text says which zero the figure
// takes, and only the VBM's line claims the VBM when the VBM is the zero.
TEST(Cli, InfoNamesTheZeroOfEnergyTheFigureTakes) {
    const std::string metal = std::string(ORVALIS_TEST_DATA) + "/vasp-metal";
    const auto vbm = orvalis::test::run_cli("info " + metal);
    ASSERT_EQ(vbm.status, 0) << vbm.all();
    EXPECT_NE(vbm.out.find("(the VBM is the zero of the figure)"), std::string::npos) << vbm.out;
    EXPECT_NE(vbm.out.find("zero of energy:  VBM at 5.1234 eV (a metal)"), std::string::npos);
    const auto fermi = orvalis::test::run_cli("info " + metal + " --zero efermi");
    ASSERT_EQ(fermi.status, 0) << fermi.all();
    EXPECT_EQ(fermi.out.find("the VBM is the zero"), std::string::npos) << fermi.out;
    EXPECT_NE(fermi.out.find("zero of energy:  Fermi energy at 5.1234 eV (a metal)"),
              std::string::npos)
        << fermi.out;
}

// The usual layout of material/band folders: each folder's outputs are named by its path below
// the common parent, so none overwrites another; two folders that would share a name are refused
// before anything is written.
TEST(Cli, SeveralFoldersOfOneNameGetOutputsOfTheirOwn) {
    TempFolder root;
    write_folder(root.file("Si/band"), 1);
    write_folder(root.file("GaAs/band"), 1);
    fs::create_directory(root.file("out"));
    const auto plot =
        orvalis::test::run_cli("plot " + root.file("Si/band") + " " + root.file("GaAs/band") +
                               " --out " + root.file("out") + " --format pdf");
    ASSERT_EQ(plot.status, 0) << plot.all();
    EXPECT_EQ(plot.out, "wrote " + root.file("out/Si_band.pdf") + "\nwrote " +
                            root.file("out/GaAs_band.pdf") + "\n");

    // "." names the working directory's folder, not "..pdf".
    const auto csv = orvalis::test::run_cli("csv . ../../GaAs/band --out " + root.file("out"),
                                            root.file("Si/band"));
    ASSERT_EQ(csv.status, 0) << csv.all();
    for (const char* name : {"Si_band_DOS.csv", "GaAs_band_Band.csv"})
        EXPECT_TRUE(fs::exists(root.file("out/") + name)) << name << "\n" << csv.out;

    fs::create_directory(root.file("empty"));
    const auto twice =
        orvalis::test::run_cli("csv " + root.file("Si/band") + " " + root.file("Si/band/") +
                               " --out " + root.file("empty"));
    EXPECT_EQ(twice.status, 1) << twice.all();
    EXPECT_NE(twice.err.find("would both write their outputs as band"), std::string::npos)
        << twice.err;
    EXPECT_TRUE(fs::is_empty(root.file("empty")));
}

// Folders and files that once crashed the program, hung it, wrote invalid JSON, quietly took
// the k-axis from elsewhere, or got a message about something else.
TEST(Cli, HostileFoldersGetAMessageOfTheirOwn) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> spoil;
        const char* command;  // the folder is appended
        const char* message;  // in standard error after "error: " and the file
    };
    auto write = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    // A DOS file whose first band lies at 1e308 eV and is occupied, its second at -1e308 eV.
    auto huge_energies = [](bool both_occupied) {
        ProcarSpec dos;
        dos.nk = 3;
        dos.energy = [](int, int j) { return j == 0 ? 7.0 : -7.0; };
        if (both_occupied) dos.occupation = [](int, int) { return 1.0; };
        std::string text = orvalis::test::procar_text(dos);
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"-7.00000000", "-1e308"},
                                       {" 7.00000000", " 1e308"}})
            for (auto at = text.find(from); at != std::string::npos; at = text.find(from))
                text.replace(at, from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"POINTS.json nested 100,000 deep",
         [&](const std::string& d) {
             write(d + "/POINTS.json", std::string(100000, '[') + std::string(100000, ']'));
         },
         "info", "/POINTS.json:1: nests lists and objects more than 64 levels deep"},
        {"an occupied band at 1e308 eV above an empty one at -1e308 eV",
         [&](const std::string& d) { write(d + "/PROCAR_DOS", huge_energies(false)); },
         "info --json", "/PROCAR_DOS: its band edges at 1e+308 and -1e+308 eV lie too far apart"},
        {"occupied bands at 1e308 eV and -1e308 eV",
         [&](const std::string& d) { write(d + "/PROCAR_DOS", huge_energies(true)); },
         "info --json",
         "/PROCAR_DOS: holds the energy -1e+308 eV, too far from the valence-band maximum at "
         "1e+308 eV"},
        {"POINTS.json a link that leads nowhere",
         [](const std::string& d) {
             fs::remove(d + "/POINTS.json");
             fs::create_symlink("elsewhere.json", d + "/POINTS.json");
         },
         "info", "/POINTS.json: cannot be read: it is a link to elsewhere.json, which does not"},
        {"a line-mode KPOINTS whose count is no number",
         [&](const std::string& d) {
             fs::remove(d + "/POINTS.json");
             write(d + "/KPOINTS", "path\nten\nLine-mode\nReciprocal\n0 0 0 ! G\n0.5 0 0 ! X\n");
         },
         "info", "/KPOINTS:2: expected the number of k-points per segment of a line-mode path"},
        {"no such folder", [](const std::string& d) { fs::remove_all(d); }, "info",
         ": no such folder"},
        {"a file given as a folder",
         [&](const std::string& d) {
             fs::remove_all(d);
             write(d, "x");
         },
         "info", ": is a file, not a folder"},
        {"a folder in a loop of links",
         [](const std::string& d) {
             fs::remove_all(d);
             fs::create_symlink(d, d);
         },
         "info", ": cannot list: Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        const std::string folder = root.file("run");
        write_folder(folder, 1);
        c.spoil(folder);
        const auto o = orvalis::test::run_cli(std::string(c.command) + " " + folder);
        EXPECT_EQ(o.status, 1) << o.all();
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("error: " + folder + c.message), std::string::npos) << o.err;
    }
}

// Names with blanks are quoted in messages; a line end in a name is shown escaped, never as
// a line end that would split the message.
TEST(Cli, OddFolderNamesAreQuotedInMessages) {
    TempFolder root;
    const std::pair<std::string, std::string> cases[] = {
        {"my run", "\"" + root.file("my run") + "\": lacks POINTS.json"},
        {"two\nlines", "\"" + root.file("two\\nlines") + "\": lacks POINTS.json"},
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(shown);
        write_folder(root.file(name), 1);
        fs::remove(root.file(name + "/POINTS.json"));
        std::ofstream(root.file(name + "/KPOINTS")) << "mesh\n0\nGamma\n4 4 4\n";
        const auto o = orvalis::test::run_cli("info '" + root.file(name) + "'");
        EXPECT_EQ(o.status, 1) << o.all();
        EXPECT_EQ(o.err, "error: " + shown +
                             "; a calculation folder holds CONTCAR, KPOINTS, PROCAR_band, "
                             "PROCAR_DOS and POINTS.json\n");
    }
}

// A window that is reversed, empty or of no step is refused by every command that loads, before
// any file is written; the refusal names the entries.
TEST(Cli, BadEnergyWindowsAreRefusedEverywhere) {
    TempFolder root;
    const std::string folder = root.file("run");
    write_folder(folder, 1);
    const std::pair<const char*, const char*> windows[] = {
        {"--emin 5 --emax -5", "min. Energy / eV (5) must be below max. Energy / eV (-5)"},
        {"--emin 1 --emax 1", "min. Energy / eV (1) must be below max. Energy / eV (1)"},
        {"--eres 0", "Energy resolution / eV: 0 must be greater than 0"},
    };
    for (const char* command : {"info", "plot --out ", "csv --out "}) {
        for (const auto& [window, message] : windows) {
            std::string args = command;
            if (args != "info") args += root.file("out");
            SCOPED_TRACE(args + " " + window);
            const auto o = orvalis::test::run_cli(args + " " + window + " " + folder);
            EXPECT_EQ(o.status, 1) << o.all();
            EXPECT_NE(o.err.find(message), std::string::npos) << o.err;
            EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()),
                      1)
                << "nothing written beside the folder";
        }
    }
}

// -h is help on every command; "--" ends the options, so a folder may start with a dash; any
// other single-dash word is a usage error, never taken for a folder.
TEST(Cli, HelpDashDashAndSingleDashWords) {
    TempFolder root;
    write_folder(root.file("-run"), 1);
    for (const char* command : {"kpath", "kpoints", "info", "plot", "csv"}) {
        SCOPED_TRACE(command);
        const auto help = orvalis::test::run_cli(std::string(command) + " -h");
        EXPECT_EQ(help.status, 0) << help.all();
        EXPECT_NE(help.out.find("usage: orvalis-cli"), std::string::npos);
        const auto dash = orvalis::test::run_cli(std::string(command) + " -x");
        EXPECT_EQ(dash.status, 2) << dash.all();
        EXPECT_NE(dash.err.find("unknown option '-x'"), std::string::npos) << dash.err;
    }
    const auto o = orvalis::test::run_cli("info -- -run", root.path());
    EXPECT_EQ(o.status, 0) << o.all();
    EXPECT_EQ(orvalis::test::run_cli("info -run", root.path()).status, 2);
}

}  // namespace

// --project: the DOS file holds one column per group, named as written, right after the total,
// with the numbers of the groups' own view; the figure takes the groups on its bands, fat or
// coloured, at the size asked for; ~default.json's "project" stands for the option.
TEST(Cli, ProjectionGroupsInTheDosFileAndTheFigure) {
    TempFolder root;
    write_folder(root.file("run"), 1);
    const std::string groups = "Ga.p,#2,As.s+d";
    const auto csv = orvalis::test::run_cli("csv " + root.file("run") + " --project '" + groups +
                                            "' --out " + root.file("g"));
    ASSERT_EQ(csv.status, 0) << csv.all();
    const std::string dos = root.read("g_DOS.csv");
    EXPECT_EQ(dos.substr(0, dos.find('\n')),
              "Energy / eV, Total DOS , Ga.p  , #2  , As.s+d  , Ga  , As  , s , p , d");
    orvalis::LoadOptions with_projections;
    with_projections.projections = true;
    auto load = std::make_shared<const orvalis::LoadResult>(
        orvalis::open_and_load(root.file("run"), orvalis::EnergyTexts{}, with_projections));
    orvalis::ViewOptions view;
    view.groups = orvalis::parse_projection_groups(groups, load->species, load->species_counts,
                                                   load->DOS.orbital_names);
    EXPECT_EQ(dos, orvalis::dos_csv_text(*orvalis::load_view(load, view)));
    // The band file does not change with the groups.
    EXPECT_EQ(root.read("g_Band.csv"), orvalis::band_csv_text(*load));

    // The same groups from the working directory's defaults file.
    std::ofstream(root.file("~default.json")) << "{\"project\": \"" << groups << "\"}";
    ASSERT_EQ(orvalis::test::run_cli("csv run --out d", root.path()).status, 0);
    EXPECT_EQ(root.read("d_DOS.csv"), dos);
    fs::remove(root.file("~default.json"));

    for (const char* bands : {"fat", "project"}) {
        SCOPED_TRACE(bands);
        const std::string png = root.file(std::string(bands) + ".png");
        const auto plot =
            orvalis::test::run_cli("plot " + root.file("run") + " --project 'Ga.p,As' --bands " +
                                   bands + " --size 6 4 --dpi 50 --out " + png);
        ASSERT_EQ(plot.status, 0) << plot.all();
        // The PNG header: 300 x 200 pixels.
        const std::string head = root.read(std::string(bands) + ".png").substr(16, 8);
        EXPECT_EQ(head, std::string("\0\0\x01\x2c\0\0\0\xc8", 8));
    }
}

// A group that names what the folder does not hold is refused naming it (exit 1), before
// anything is written; so are bands drawn by groups without groups.
TEST(Cli, UnknownProjectionGroupsAreRefusedByName) {
    TempFolder root;
    write_folder(root.file("run"), 1);
    const struct {
        const char* groups;
        const char* named;
    } cases[] = {{"Fe.d", "Fe"}, {"Ga.q", "q"}, {"#3", "3"}, {"Ga.p,,As", "empty"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        for (const char* command : {"csv", "plot"}) {
            const auto r =
                orvalis::test::run_cli(std::string(command) + " " + root.file("run") +
                                       " --project '" + c.groups + "' --out " + root.file("x.png"));
            EXPECT_EQ(r.status, 1) << r.all();
            EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(fs::exists(root.file("x.png")));
    EXPECT_FALSE(fs::exists(root.file("x.png_DOS.csv")));
    const auto no_groups = orvalis::test::run_cli("plot " + root.file("run") +
                                                  " --bands fat --out " + root.file("x.png"));
    EXPECT_EQ(no_groups.status, 1) << no_groups.all();
    EXPECT_NE(no_groups.err.find("none are chosen"), std::string::npos) << no_groups.err;
}
