// kpath and kpoints with the lattice taken from a structure file.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "../cli_runner.hpp"
#include "../realdata.hpp"
#include "../temp_folder.hpp"

namespace {

using orvalis::test::run_cli;
using orvalis::test::TempFolder;
using Json = nlohmann::json;
namespace fs = std::filesystem;

const std::string realdata = ORVALIS_REALDATA;

// Silicon in its conventional cubic cell (8 ions): not the standard primitive cell.
const std::string si_conventional =
    "Si conventional\n1.0\n5.43 0 0\n0 5.43 0\n0 0 5.43\nSi\n8\nDirect\n"
    "0 0 0\n0 0.5 0.5\n0.5 0 0.5\n0.5 0.5 0\n"
    "0.25 0.25 0.25\n0.25 0.75 0.75\n0.75 0.25 0.75\n0.75 0.75 0.25\n";
// The same crystal in its standard primitive cell.
const std::string si_primitive =
    "Si primitive\n1.0\n0 2.715 2.715\n2.715 0 2.715\n2.715 2.715 0\nSi\n2\nDirect\n"
    "0 0 0\n0.25 0.25 0.25\n";

Json json_of(const orvalis::test::CliRun& r) {
    EXPECT_EQ(r.status, 0) << r.all();
    return Json::parse(r.out);
}

// Real structure files, the vasprun.xml of a band run among them: the structure block names
// what the symmetry search found, and the rest of the listing is the one of the same lattice
// and parameters typed in.
TEST(CliStructure, RealFilesListThePathOfTheirLattice) {
    ORVALIS_REQUIRE_REALDATA();
    struct Case {
        const char* file;
        const char* spacegroup;
        int number;
        const char* pearson;
        const char* variant;
        bool standard;
    } cases[] = {
        {"MoS2/CONTCAR", "P-6m2", 187, "hP", "HEX", true},
        {"Si-band/POSCAR", "Fd-3m", 227, "cF", "FCC", true},
        {"Si-vasprun/vasprun.xml", "Fd-3m", 227, "cF", "FCC", true},
        {"graphene-DOS/CONTCAR", "Cmmm", 65, "oS", "ORCC", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = realdata + "/" + c.file;
        Json j = json_of(run_cli("kpath --json --structure '" + path + "'"));
        const Json s = j.at("structure");
        EXPECT_EQ(s.at("file"), path);
        EXPECT_EQ(s.at("spacegroup"), c.spacegroup);
        EXPECT_EQ(s.at("number"), c.number);
        EXPECT_EQ(s.at("pearson"), c.pearson);
        EXPECT_EQ(s.at("standard_primitive"), c.standard);
        EXPECT_EQ(s.at("symprec"), 0.01);
        EXPECT_EQ(j.at("variant"), c.variant);
        // Lattices whose typed lengths the generator does not re-order list the same path.
        if (std::string(c.pearson) != "oS") {
            const std::string typed = std::string("kpath --json --lattice ") + c.pearson + " --a " +
                                      s.at("a").dump() + " --b " + s.at("b").dump() + " --c " +
                                      s.at("c").dump() + " --alpha " + s.at("alpha").dump() +
                                      " --beta " + s.at("beta").dump() + " --gamma " +
                                      s.at("gamma").dump();
            j.erase("structure");
            EXPECT_EQ(j, json_of(run_cli(typed)));
        }
        // The text form names the space group above the listing.
        const auto text = run_cli("kpath --structure '" + path + "' --points 12 --skip 1");
        EXPECT_EQ(text.status, 0) << text.all();
        EXPECT_NE(text.out.find("space group: " + std::string(c.spacegroup)), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("1 [ ] "), std::string::npos) << text.out;
    }
}

// POSCAR_standard is written beside KPOINTS, with a line saying that the band run must use
// it, exactly when the file's cell is not the standard primitive cell; KPOINTS itself is the
// one of the lattice typed in.
TEST(CliStructure, KpointsWritesPoscarStandardOnlyForANonStandardCell) {
    TempFolder in;
    in.write("conventional", si_conventional);
    in.write("primitive", si_primitive);
    struct Case {
        const char* file;
        bool standard_written;
    } cases[] = {{"conventional", true}, {"primitive", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder out, typed;
        const auto r = run_cli("kpoints --out " + out.path() + " --structure " + in.file(c.file));
        ASSERT_EQ(r.status, 0) << r.all();
        EXPECT_EQ(fs::exists(out.file("POSCAR_standard")), c.standard_written);
        EXPECT_EQ(r.out.find("the band run must use") != std::string::npos, c.standard_written)
            << r.out;
        ASSERT_EQ(run_cli("kpoints --out " + typed.path() + " --lattice cF --a 5.43").status, 0);
        EXPECT_EQ(out.read("KPOINTS"), typed.read("KPOINTS"));
        EXPECT_EQ(out.read("POINTS.json"), typed.read("POINTS.json"));
        if (c.standard_written) {
            // Read back, it is the standard primitive cell: nothing more to write.
            const auto r2 = run_cli("kpath --json --structure " + out.file("POSCAR_standard"));
            EXPECT_EQ(json_of(r2).at("structure").at("standard_primitive"), true);
        }
    }
}

// KPOINTS, POINTS.json and POSCAR_standard are replaced together or not at all: when KPOINTS
// cannot be put in place, the earlier POINTS.json stays and no POSCAR_standard appears.
TEST(CliStructure, KpointsFilesAreOneGroup) {
    TempFolder in, out;
    in.write("POSCAR", si_conventional);
    out.write("POINTS.json", "[7]");
    fs::create_directory(out.file("KPOINTS"));
    const auto r = run_cli("kpoints --out " + out.path() + " --structure " + in.file("POSCAR"));
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_NE(r.err.find("KPOINTS"), std::string::npos) << r.err;
    EXPECT_EQ(out.read("POINTS.json"), "[7]");
    EXPECT_FALSE(fs::exists(out.file("POSCAR_standard")));
    EXPECT_TRUE(fs::is_directory(out.file("KPOINTS")));
}

// Files that are no usable structure, wrong values and misused options.
TEST(CliStructure, RefusalsNameFileLineAndReason) {
    TempFolder in;
    const std::string cube = "x\n1.0\n5 0 0\n0 5 0\n0 0 5\n";
    in.write("KPOINTS", "k-points\n0\nGamma\n4 4 4\n0 0 0\n");
    in.write("empty", cube + "Si\n0\nDirect\n");
    in.write("overlap", cube + "Si\n2\nDirect\n0 0 0\n0.01 0 0\n");
    in.write("flat", "x\n1.0\n5 0 0\n5 0 0\n0 0 5\nSi\n1\nDirect\n0 0 0\n");
    in.write("vasprun.xml", "<?xml version=\"1.0\"?>\n<modeling>\n <generator>\n");
    in.write("POSCAR", si_primitive);
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"--structure " + in.file("KPOINTS"), 1,
         in.file("KPOINTS") + ":3: expected lattice vector 1 as three numbers"},
        {"--structure " + in.file("empty"), 1, in.file("empty") + ":7: holds no atoms"},
        {"--structure " + in.file("overlap"), 1,
         in.file("overlap") + ":10: ion 2 (Si) lies 0.0500 Ang from ion 1"},
        {"--structure " + in.file("flat"), 1, in.file("flat") + ":3: the lattice vectors"},
        {"--structure " + in.file("vasprun.xml"), 1,
         in.file("vasprun.xml") + ":3: expected </modeling>"},
        {"--structure " + in.file("none"), 1, in.file("none") + ": cannot be read"},
        {"--structure " + in.file("POSCAR") + " --symprec 100", 1,
         in.file("POSCAR") + ": the symmetry of the structure was not found at symprec = 100"},
        {"--structure " + in.file("POSCAR") + " --symprec 0", 1, "--symprec: 0 is not above 0"},
        {"--structure " + in.file("POSCAR") + " --symprec x", 1, "--symprec"},
        {"--structure " + in.file("POSCAR") + " --density -1", 1, "--density: -1 is not above 0"},
        {"--structure " + in.file("POSCAR") + " --lattice cF --gamma 60", 2,
         "cannot be given with --lattice, --gamma"},
        {"--symprec 0.1", 2, "--symprec needs --structure FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        for (const std::string& command :
             {std::string("kpath "), "kpoints --out " + in.path() + " "}) {
            const auto r = run_cli(command + c.args);
            EXPECT_EQ(r.status, c.status) << r.all();
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(fs::exists(in.file("POINTS.json")));  // no refusal wrote anything
}

// --density spaces each segment's k-points by its true length, for typed lattices and
// structures alike; the counts are the same for both.
TEST(CliStructure, DensitySpacesByLength) {
    TempFolder in;
    in.write("POSCAR", si_primitive);
    const Json typed = json_of(run_cli("kpath --json --lattice cF --a 5.43 --density 20"));
    const Json found = json_of(
        run_cli("kpath --json --structure " + in.file("POSCAR") + " --density 20 --points 99"));
    EXPECT_EQ(found.at("counts"), typed.at("counts"));
    // Gamma-X is 2 pi / a * 1 long: ceil(1.157 * 20) + 1 = 25 k-points.
    EXPECT_EQ(typed.at("path").at(0), (Json{"Gamma", "X"}));
    EXPECT_EQ(typed.at("counts").at(0), 25);
    EXPECT_NE(typed.at("counts"),
              json_of(run_cli("kpath --json --lattice cF --a 5.43")).at("counts"));
}

}  // namespace
