// Folders as VASP leaves them: which file gives each run, the structure and the k-path; runs
// that stopped are refused by name; the real folders load as they lie.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../gzip_text.hpp"
#include "../realdata.hpp"
#include "../temp_folder.hpp"
#include "analysis/load_pipeline.hpp"
#include "analysis/load_view.hpp"
#include "analysis/structure.hpp"
#include "analysis/vasp_folder.hpp"
#include "analysis/vasprun_reader.hpp"
#include "common/error.hpp"
#include "session/calculation_folder.hpp"
#include "session/session.hpp"

using namespace orvalis;
using test::TempFolder;

namespace {

using test::data;
using test::gzip;

// Copies files of a run of tests/data into `f`: "NAME" as it is, "NAME.gz" gzipped, "POSCAR"
// written from the run's vasprun.xml.
void put(const TempFolder& f, const std::string& run, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (name == "POSCAR") {
            f.write(name, poscar_text(read_vasprun(data(run, "vasprun.xml")).structure));
        } else if (name.size() > 3 && name.substr(name.size() - 3) == ".gz") {
            f.write(name, gzip(test::read_all(data(run, name.substr(0, name.size() - 3)))));
        } else {
            f.write(name, test::read_all(data(run, name)));
        }
    }
}

LoadResult load(const std::string& folder, const LoadOptions& options = {}) {
    return load_electronic_properties(folder, {}, EnergyWindow{}, {}, options);
}

}  // namespace

// Each layout picks its sources in the stated order, reads them, and finds its structure and
// k-path; a layout without a DOS run or a structure is refused naming what it lacks.
TEST(VaspFolder, LayoutsChooseTheirSources) {
    struct Case {
        std::vector<std::string> files;
        const char* band;
        const char* dos;
        const char* structure;
        const char* kpath;  // "" when the Load is refused
    };
    const Case cases[] = {
        {{"vasprun.xml", "PROCAR", "EIGENVAL", "DOSCAR", "OUTCAR"},
         "vasprun.xml",
         "vasprun.xml",
         "vasprun.xml",
         "vasprun.xml"},
        {{"vasprun.xml.gz", "PROCAR", "POSCAR"},
         "vasprun.xml.gz",
         "vasprun.xml.gz",
         "POSCAR",
         "vasprun.xml"},
        {{"PROCAR.gz", "EIGENVAL", "DOSCAR", "POSCAR"}, "PROCAR.gz", "PROCAR.gz", "POSCAR", "none"},
        {{"EIGENVAL", "DOSCAR", "POSCAR"}, "EIGENVAL", "DOSCAR + EIGENVAL", "POSCAR", "none"},
        {{"EIGENVAL.gz", "DOSCAR.gz", "POSCAR"},
         "EIGENVAL.gz",
         "DOSCAR + EIGENVAL",
         "POSCAR",
         "none"},
        {{"EIGENVAL", "POSCAR"}, "EIGENVAL", "", "POSCAR", ""},
        {{"PROCAR", "EIGENVAL", "DOSCAR"}, "PROCAR", "PROCAR", "", ""},
    };
    for (const Case& c : cases) {
        TempFolder f;
        put(f, "vasp-spin2", c.files);
        const FolderSources s = find_sources(f.path(), "");
        std::string files;
        for (const auto& n : c.files) files += n + " ";
        EXPECT_EQ(s.band, c.band) << files;
        EXPECT_EQ(s.dos, c.dos) << files;
        EXPECT_EQ(s.structure, c.structure) << files;
        if (std::string(c.kpath).empty()) {
            // Open File names what the folder lacks.
            try {
                open_calculation_folder(f.path());
                ADD_FAILURE() << "accepted " << files;
            } catch (const FolderRefused& e) {
                const std::string lacks = s.dos.empty() ? "a DOS run (PROCAR_DOS, vasprun.xml"
                                                        : "a structure (CONTCAR, POSCAR";
                EXPECT_NE(std::string(e.what()).find(lacks), std::string::npos) << e.what();
            }
            EXPECT_THROW(load(f.path()), Error) << files;
            continue;
        }
        EXPECT_NO_THROW(open_calculation_folder(f.path())) << files;
        const LoadResult r = load(f.path());
        EXPECT_EQ(r.origin.band_source, c.band) << files;
        EXPECT_EQ(r.origin.dos_source, c.dos) << files;
        EXPECT_EQ(kpath_source_name(r.kpath_source), c.kpath) << files;
        EXPECT_EQ(r.species, (std::vector<std::string>{"Ga", "As"})) << files;
        EXPECT_EQ(r.spins, 2) << files;
        EXPECT_EQ(r.Band.nk(), 10u) << files;
        // vasprun.xml, DOSCAR and OUTCAR give the Fermi energy, in that order.
        EXPECT_TRUE(r.origin.efermi.has_value()) << files;
        if (r.kpath_source == KpathSource::none) {
            EXPECT_EQ(r.ticks, (std::vector<std::string>{"", ""})) << files;
            EXPECT_EQ(r.Band.kpts.front(), 0.0);
            EXPECT_EQ(r.Band.kpts.back(), 1.0);
        } else {
            // Two segments of 5 points; the ends named from the lattice where they are
            // high-symmetry points.
            EXPECT_EQ(r.ticks.size(), 3u) << files;
        }
    }
}

// The band run of one folder beside the DOS run of another; the zero of energy at the Fermi
// energy of the DOS run; a metal is named so.
TEST(VaspFolder, DosFolderZeroAndMetal) {
    TempFolder band, dos, metal;
    put(band, "vasp-spin2", {"PROCAR", "POSCAR"});
    put(dos, "vasp-spin2", {"EIGENVAL", "DOSCAR", "OUTCAR"});
    put(metal, "vasp-metal", {"vasprun.xml"});

    LoadOptions o;
    o.dos_folder = dos.path();
    const LoadResult vbm = load(band.path(), o);
    EXPECT_EQ(vbm.origin.band_source, "PROCAR");
    EXPECT_EQ(vbm.origin.dos_source, "DOSCAR + EIGENVAL");
    EXPECT_EQ(vbm.origin.zero, "vbm");
    EXPECT_EQ(vbm.origin.zero_energy, vbm.vbm);
    ASSERT_TRUE(vbm.origin.efermi.has_value());
    EXPECT_FALSE(vbm.origin.metal);

    o.zero = "efermi";
    const LoadResult ef = load(band.path(), o);
    EXPECT_EQ(ef.origin.zero_energy, *vbm.origin.efermi);
    // Every energy moves by the difference of the two zeros.
    EXPECT_NEAR(ef.Band.energy(0, 0) - vbm.Band.energy(0, 0), vbm.vbm - *vbm.origin.efermi, 1e-12);
    EXPECT_EQ(ef.vbm, vbm.vbm);

    // A hybrid-functional run without a path: only its k-points of weight 0 are drawn.
    TempFolder hybrid;
    put(hybrid, "vasp-hybrid", {"vasprun.xml"});
    const LoadResult h = load(hybrid.path());
    EXPECT_EQ(h.kpath_source, KpathSource::none);
    EXPECT_EQ(h.kpoints_band_file, 9u);
    EXPECT_EQ(h.Band.nk(), 5u);

    const LoadResult m = load(metal.path());
    EXPECT_TRUE(m.origin.metal);
    EXPECT_EQ(m.kpath_source, KpathSource::vasprun);

    // No file gives a Fermi energy: --zero efermi is refused naming the folder.
    TempFolder bare;
    put(bare, "vasp-spin2", {"PROCAR", "POSCAR"});
    EXPECT_FALSE(load(bare.path()).origin.efermi.has_value());
    LoadOptions e;
    e.zero = "efermi";
    try {
        load(bare.path(), e);
        ADD_FAILURE() << "loaded without a Fermi energy";
    } catch (const Error& err) {
        EXPECT_NE(std::string(err.what()).find("Fermi energy"), std::string::npos) << err.what();
    }
}

// A structure file without species names takes them from OUTCAR, else names them X1, X2, ...
// and says so.
TEST(VaspFolder, SpeciesOfAStructureFileWithoutNames) {
    std::string poscar = poscar_text(read_vasprun(data("vasp-spin2", "vasprun.xml")).structure);
    // The VASP 4 layout: no species line, and a comment that names none.
    const std::size_t line6 = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 5; ++i) at = poscar.find('\n', at) + 1;
        return at;
    }();
    poscar.erase(line6, poscar.find('\n', line6) + 1 - line6);
    poscar.replace(0, poscar.find('\n'), "run 17");
    TempFolder named, unnamed;
    for (const TempFolder* f : {&named, &unnamed}) {
        put(*f, "vasp-spin2", {"PROCAR"});
        f->write("POSCAR", poscar);
    }
    put(named, "vasp-spin2", {"OUTCAR"});
    const LoadResult a = load(named.path());
    EXPECT_EQ(a.species, (std::vector<std::string>{"Ga", "As"}));
    EXPECT_TRUE(a.origin.notes.empty());
    const LoadResult b = load(unnamed.path());
    EXPECT_EQ(b.species, (std::vector<std::string>{"X1", "X2"}));
    ASSERT_EQ(b.origin.notes.size(), 1u);
    EXPECT_NE(b.origin.notes[0].find("X1, X2"), std::string::npos) << b.origin.notes[0];
}

// A run that stopped: its vasprun.xml is refused by name and line, never skipped for the PROCAR
// beside it.
TEST(VaspFolder, IncompleteVasprunIsRefusedByNameAndLine) {
    const std::string full = test::read_all(data("vasp-spin2", "vasprun.xml"));
    const std::string cut = full.substr(0, full.find("<projected>"));
    const long lines = static_cast<long>(std::count(cut.begin(), cut.end(), '\n'));
    TempFolder f;
    put(f, "vasp-spin2", {"PROCAR", "EIGENVAL", "DOSCAR", "POSCAR"});
    f.write("vasprun.xml", cut);
    try {
        load(f.path());
        FAIL() << "a cut vasprun.xml was loaded";
    } catch (const Error& e) {
        EXPECT_EQ(e.file(), f.file("vasprun.xml"));
        EXPECT_GE(e.line(), lines);
    }
}

// The real folders load as they lie.
TEST(VaspFolderRealData, SiliconFoldersLoad) {
    ORVALIS_REQUIRE_REALDATA();
    const LoadResult v = load(ORVALIS_REALDATA "/Si-vasprun");
    EXPECT_EQ(v.origin.band_source, "vasprun.xml");
    EXPECT_EQ(v.origin.dos_source, "vasprun.xml");
    EXPECT_EQ(v.kpath_source, KpathSource::line_mode);
    EXPECT_EQ(v.species, std::vector<std::string>{"Si"});
    EXPECT_EQ(v.spins, 2);
    EXPECT_EQ(v.Band.nk(), 160u);
    ASSERT_TRUE(v.origin.efermi.has_value());
    EXPECT_DOUBLE_EQ(*v.origin.efermi, 5.85611255);
    ASSERT_FALSE(v.ticks.empty());
    EXPECT_EQ(v.ticks.front(), "$\\Gamma$");
    EXPECT_EQ(v.ticks.back(), "X");

    // Without KPOINTS the path comes from vasprun.xml's generation block, its ends named from
    // the lattice of its structure: the same places and names (U itself, not the K it is
    // equivalent to by the symmetry of the lattice).
    TempFolder bare;
    bare.write("vasprun.xml", test::read_all(ORVALIS_REALDATA "/Si-vasprun/vasprun.xml"));
    const LoadResult b = load(bare.path());
    EXPECT_EQ(b.kpath_source, KpathSource::vasprun);
    EXPECT_EQ(b.ticks, v.ticks);
    EXPECT_EQ(b.distance, v.distance);
    for (std::size_t k = 0; k < v.Band.kpts.size(); ++k)
        ASSERT_NEAR(b.Band.kpts[k], v.Band.kpts[k], 1e-12) << k;

    const LoadResult p = load(ORVALIS_REALDATA "/Si-band");
    EXPECT_EQ(p.origin.band_source, "PROCAR");
    EXPECT_EQ(p.origin.dos_source, "PROCAR");
    EXPECT_EQ(p.kpath_source, KpathSource::none);
    EXPECT_EQ(p.species, std::vector<std::string>{"Si"});
    EXPECT_EQ(p.Band.nk(), 150u);
    EXPECT_FALSE(p.origin.efermi.has_value());
}

// VASP's own DOS in place of the histograms: its grid within the window, relative to the zero,
// the total of each channel, the ions summed per species and per orbital column; the same
// numbers from vasprun.xml and from DOSCAR.
TEST(VaspFolder, VaspDosMode) {
    const Vasprun run = read_vasprun(data("vasp-spin2", "vasprun.xml"));
    ASSERT_TRUE(run.dos.has_value());
    const VaspDos& d = *run.dos;
    TempFolder xml, doscar;
    put(xml, "vasp-spin2", {"vasprun.xml"});
    put(doscar, "vasp-spin2", {"PROCAR", "DOSCAR", "POSCAR"});
    ViewOptions o;
    o.dos_mode = DosMode::vasp;
    for (const TempFolder* f : {&xml, &doscar}) {
        auto loaded = std::make_shared<const LoadResult>(load(f->path()));
        const auto view = load_view(loaded, o);
        ASSERT_TRUE(view->spin_down);
        for (std::size_t c = 0; c < 2; ++c) {
            const LoadResult& v = c == 0 ? *view : *view->spin_down;
            std::vector<double> grid, total, ga, s;
            for (std::size_t i = 0; i < d.points(); ++i) {
                const double e = d.energy[i] - loaded->origin.zero_energy;
                if (e < -5 || e > 5) continue;
                grid.push_back(e);
                total.push_back(d.total[c][i]);
                double sum = 0;
                for (std::size_t col = 0; col < d.partial[c].n3; ++col)
                    sum += d.partial[c](0, 0, i, col);
                ga.push_back(sum);
                s.push_back(d.partial[c](0, 0, i, 0) + d.partial[c](1, 0, i, 0));
            }
            ASSERT_FALSE(grid.empty());
            EXPECT_EQ(v.DOS.energy_DOS, grid) << f->path();
            EXPECT_EQ(v.DOS.totDOS_DOS, total) << f->path();
            ASSERT_EQ(v.partial_DOS.size(), 2u);
            for (std::size_t j = 0; j < ga.size(); ++j) {
                EXPECT_NEAR(v.partial_DOS[0][j], ga[j], 1e-12);
                EXPECT_NEAR(v.orbital_DOS[0][j], s[j], 1e-12);
            }
        }
    }
    // A DOS run without VASP's own DOS is refused naming what is missing.
    TempFolder procar;
    put(procar, "vasp-spin2", {"PROCAR", "POSCAR"});
    auto plain = std::make_shared<const LoadResult>(load(procar.path()));
    EXPECT_THROW(load_view(plain, o), Error);
}

// Open File accepts a folder as VASP leaves it, and the window's Load reads it.
TEST(VaspFolderRealData, OpenFileAcceptsAndLoads) {
    ORVALIS_REQUIRE_REALDATA();
    Session s;
    const auto outcome = s.open_file(ORVALIS_REALDATA "/Si-vasprun");
    ASSERT_EQ(outcome.opened, Session::Opened::accepted) << outcome.message;
    const LoadResult r = s.run_load(EnergyTexts{});
    EXPECT_EQ(r.origin.band_source, "vasprun.xml");
    EXPECT_EQ(r.species, std::vector<std::string>{"Si"});
    // PROCAR alone, without a structure: refused naming it.
    const auto refused = s.open_file(ORVALIS_REALDATA "/spin-polarised");
    EXPECT_EQ(refused.opened, Session::Opened::refused);
    EXPECT_NE(refused.message.find("lacks a structure (CONTCAR, POSCAR or vasprun.xml)"),
              std::string::npos)
        << refused.message;
}
