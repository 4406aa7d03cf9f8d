// The working session without the toolkit: Open File's checks, and which controls each step of
// the workflow enables, as a table of (state, action) -> enabled controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../temp_folder.hpp"
#include "session/session.hpp"

namespace {

using orvalis::Controls;
using orvalis::Session;
using orvalis::test::TempFolder;

// A folder with the five files; CONTCAR names Ga and As. Only Open File's checks read it.
void write_folder(const TempFolder& f, const std::vector<std::string>& leave_out = {}) {
    for (const char* name : {"CONTCAR", "KPOINTS", "PROCAR_band", "PROCAR_DOS", "POINTS.json"}) {
        if (std::find(leave_out.begin(), leave_out.end(), name) != leave_out.end()) continue;
        f.write(name, std::string(name) == "CONTCAR"
                          ? "GaAs\n1.0\n1 0 0\n0 1 0\n0 0 1\nGa As\n1 1\nDirect\n"
                          : "");
    }
}

std::shared_ptr<orvalis::LoadResult> fake_load(int species, int orbital_columns, int spins = 1) {
    auto r = std::make_shared<orvalis::LoadResult>();
    for (int i = 0; i < species; ++i) r->species.push_back("X" + std::to_string(i));
    r->Band.DOS_orbitals = orvalis::Array3(1, 1, static_cast<std::size_t>(orbital_columns));
    r->spins = spins;
    if (spins == 2) r->spin_down = std::make_shared<orvalis::LoadResult>(*r);
    return r;
}

// Controls by letters: L(oad), P(lot), E(lemental), O(rbital), S(ave), C (spin channels);
// '-' for disabled.
Controls controls(const char* six) {
    return {six[0] == 'L', six[1] == 'P', six[2] == 'E',
            six[3] == 'O', six[4] == 'S', six[5] == 'C'};
}

TEST(Session, EnablingTable) {
    TempFolder good, bad;
    write_folder(good);
    write_folder(bad, {"POINTS.json"});

    struct Step {
        const char* action;
        std::function<void(Session&)> run;
        const char* enabled;
    };
    auto open = [](const std::string& folder) {
        return [folder](Session& s) { s.open_file(folder); };
    };
    auto load = [](int species, int orbitals, int spins = 1) {
        return [=](Session& s) { s.load_completed(fake_load(species, orbitals, spins)); };
    };
    auto plot = [](Session& s) { s.plot(); };
    auto clear = [](Session& s) { s.clear(); };
    // Each road starts from a new session; each step lists the controls enabled after it.
    const std::vector<std::vector<Step>> roads = {
        {{"plot at start acts not", plot, "------"},
         {"open, cancelled", open(""), "------"},
         {"open, refused", open(bad.path()), "------"},
         {"open, accepted", open(good.path()), "L-----"},
         {"plot before Load acts not", plot, "L-----"},
         {"Load of 2 species, 3 columns", load(2, 3), "LPEO--"},
         {"open, refused, changes nothing", open(bad.path()), "LPEO--"},
         {"open, cancelled, changes nothing", open(""), "LPEO--"},
         {"plot", plot, "LPEOS-"},
         {"New keeps Save", clear, "----S-"},
         {"plot after New draws the last Load again", plot, "----S-"},
         {"open, refused, keeps Save", open(bad.path()), "----S-"},
         {"open, accepted", open(good.path()), "L---S-"},
         {"plot after a new Open File acts not", plot, "L---S-"},
         {"Load of 4 species, 9 columns", load(4, 9), "LP--S-"}},
        {{"open", open(good.path()), "L-----"},
         {"Load of 1 species, 2 columns", load(1, 2), "LP-O--"},
         {"Load again of 3 species, 1 column: never disabled by a Load", load(3, 1), "LPEO--"},
         {"projections disabled when settings are read",
          [](Session& s) { s.disable_projections(); }, "LP----"}},
        // The spin choice follows the last Load: two channels enable it, one disables it; New
        // and Open File leave it, as Plot VASP and Save still draw that Load.
        {{"open", open(good.path()), "L-----"},
         {"Load of two spin channels", load(2, 3, 2), "LPEO-C"},
         {"plot", plot, "LPEOSC"},
         {"New keeps the spin choice", clear, "----SC"},
         {"open, accepted, keeps it", open(good.path()), "L---SC"},
         {"open, refused, keeps it", open(bad.path()), "L---SC"},
         {"open, accepted", open(good.path()), "L---SC"},
         {"Load of one channel disables it", load(2, 3), "LPEOS-"}},
    };
    for (const auto& road : roads) {
        Session s;
        for (const Step& step : road) {
            step.run(s);
            EXPECT_EQ(s.controls(), controls(step.enabled)) << step.action;
        }
    }
}

TEST(Session, OpenFileKeepsWhatTheWindowShows) {
    TempFolder root;
    const std::string folder = root.path() + "/Si_band";
    std::filesystem::create_directory(folder);
    TempFolder contcar_less;
    write_folder(contcar_less);
    contcar_less.write("CONTCAR", "too short\n");
    for (const char* name :
         {"CONTCAR", "KPOINTS", "PROCAR_band", "PROCAR_DOS", "POINTS.json", "OUTCAR"})
        std::ofstream(folder + "/" + name)
            << (std::string(name) == "CONTCAR" ? "x\n1\n1 0 0\n0 1 0\n0 0 1\nGa As\n1 1\n" : "");

    Session s;
    auto accepted = s.open_file(folder + "/");
    EXPECT_EQ(accepted.opened, Session::Opened::accepted);
    EXPECT_EQ(s.filename(), "Si_band");
    EXPECT_EQ(s.cmp(), (std::vector<std::string>{"Ga", "As"}));

    // A folder whose CONTCAR has no species line is not accepted: the error names the file;
    // the folder, its name and species and the controls of the last accepted one stay.
    s.load_completed(fake_load(2, 3));
    const Controls loaded = s.controls();
    auto refused = s.open_file(contcar_less.path());
    EXPECT_EQ(refused.opened, Session::Opened::refused);
    EXPECT_NE(refused.message.find(contcar_less.path() + "/CONTCAR"), std::string::npos)
        << refused.message;
    auto kept = [&](const char* step) {
        EXPECT_EQ(s.foldername(), folder + "/") << step;
        EXPECT_EQ(s.filename(), "Si_band") << step;
        EXPECT_EQ(s.cmp(), (std::vector<std::string>{"Ga", "As"})) << step;
        EXPECT_EQ(s.controls(), loaded) << step;
        EXPECT_TRUE(s.loaded_since_open()) << step;
        EXPECT_TRUE(s.plot_acts()) << step;
    };
    kept("CONTCAR without species");

    // A folder lacking a file gives the error box's text and, on a line of its own, the files
    // the folder lacks.
    TempFolder lacking;
    write_folder(lacking, {"KPOINTS", "POINTS.json"});
    auto missing = s.open_file(lacking.path());
    EXPECT_EQ(missing.message, std::string(orvalis::folder_refused_text) + "\n" + lacking.path() +
                                   " lacks KPOINTS and POINTS.json.");
    kept("files missing");
    try {
        orvalis::open_calculation_folder(lacking.path());
        FAIL() << "accepted a folder without KPOINTS";
    } catch (const orvalis::FolderRefused& e) {
        EXPECT_EQ(e.missing(), (std::vector<std::string>{"KPOINTS", "POINTS.json"}));
        EXPECT_EQ(e.detailed_message(),
                  lacking.path() +
                      ": lacks KPOINTS and POINTS.json; a calculation folder holds CONTCAR, "
                      "KPOINTS, PROCAR_band, PROCAR_DOS and POINTS.json");
    }
    EXPECT_EQ(s.open_file("").opened, Session::Opened::cancelled);
    kept("cancelled");
}

// Without POINTS.json a folder is accepted when its KPOINTS gives the path by itself (VASP's
// line mode); an automatic mesh gives none: the error box, as for any missing file.
TEST(Session, FolderWithoutPointsJsonNeedsAPathInKpoints) {
    struct Case {
        const char* kpoints;
        bool accepted;
    };
    const Case cases[] = {
        {"k-path\n20\nLine-mode\nReciprocal\n0 0 0 ! G\n0.5 0 0 ! M\n\n0.5 0 0 ! M\n"
         "0.333 0.333 0 ! K\n",
         true},
        {"mesh\n0\nGamma\n16 16 1\n", false},
        {"mesh\n0\nMonkhorst-Pack\n4 4 4\n0 0 0\n", false},
        {"mesh\n0\nAuto\n20\n", false},
    };
    for (const Case& c : cases) {
        TempFolder f;
        write_folder(f, {"POINTS.json"});
        f.write("KPOINTS", c.kpoints);
        Session s;
        const auto outcome = s.open_file(f.path());
        EXPECT_EQ(outcome.opened == Session::Opened::accepted, c.accepted) << c.kpoints;
        if (!c.accepted) {
            EXPECT_EQ(outcome.message, std::string(orvalis::folder_refused_text) + "\n" + f.path() +
                                           " lacks POINTS.json.");
        }
    }
}

TEST(Session, WindowChangedComparesTexts) {
    Session s;
    EXPECT_FALSE(s.window_changed({}));  // nothing loaded yet
    auto r = fake_load(2, 3);
    r->list_energy = {"-5", "5", "0.05"};
    s.load_completed(r);
    EXPECT_FALSE(s.window_changed({"-5", "5", "0.05"}));
    EXPECT_TRUE(s.window_changed({"-5", "5.0", "0.05"}));
}

}  // namespace
