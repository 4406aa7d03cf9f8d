// Reading POSCAR and CONTCAR files into a structure: every layout VASP reads, and the files it
// refuses with their line and reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../temp_folder.hpp"
#include "analysis/structure.hpp"
#include "common/error.hpp"

using namespace orvalis;

namespace {

// Primitive fcc vectors of a 5.43 Ang cubic cell, written out in full: 5.43 / 2 = 2.715. Used with
// a scale factor of 1.0, they are the lattice that the scaled layouts below have to reproduce.
const std::string si_vectors = "0 2.715 2.715\n2.715 0 2.715\n2.715 2.715 0\n";

// Silicon in its primitive cell, written in every layout that describes the same structure.
struct Layout {
    const char* name;
    std::string text;
    std::vector<std::string> species;
    // Expected species_named: true only where the text has a species line of its own. It stays
    // false for the VASP 4 text whose comment yields Si, so a right name in species does not imply
    // true here.
    bool named;
};

// Each text must come out as the same lattice and fractional positions, so a number changed in one
// layout has to be changed in all. The volume case: -40.02575175 is 2 * 2.715^3, the unit vectors
// span 0.25, and the cube root of 40.02575175 / 0.25 is 5.43. The Cartesian case: a quarter of a1
// + a2 + a3 is 0.25 * 5.43 = 1.3575 along each axis. In the CONTCAR case the line holding a single
// space has to end the positions, or the velocities would count as surplus ions.
std::vector<Layout> silicon_layouts() {
    const std::string fractional = "Direct\n0 0 0\n0.25 0.25 0.25\n";
    // The same vectors before scaling: 0.5 * 5.43 = 2.715, so they match si_vectors only once the
    // reader has applied the factor.
    const std::string unit = "0 0.5 0.5\n0.5 0 0.5\n0.5 0.5 0\n";
    return {
        {"VASP 5", "Si\n1.0\n" + si_vectors + "Si\n2\n" + fractional, {"Si"}, true},
        {"VASP 6 species with the hash of the potential",
         "Si\n1.0\n" + si_vectors + "  Si/e9a1dc03c7b  \n   2\n" + fractional,
         {"Si"},
         true},
        {"VASP 4, species from the comment",
         "Si bulk\n1.0\n" + si_vectors + "2\n" + fractional,
         {"Si"},
         false},
        {"VASP 4, comment naming no elements",
         "diamond\n1.0\n" + si_vectors + "2\n" + fractional,
         {"X1"},
         false},
        {"scale factor", "Si\n5.43\n" + unit + "Si\n2\n" + fractional, {"Si"}, true},
        {"cell volume", "Si\n-40.02575175\n" + unit + "Si\n2\n" + fractional, {"Si"}, true},
        {"three scale factors",
         "Si\n5.43 5.43 5.43\n" + unit + "Si\n2\n" + fractional,
         {"Si"},
         true},
        {"selective dynamics",
         "Si\n1.0\n" + si_vectors +
             "Si\n2\nSelective dynamics\ndirect\n0 0 0 T T F\n0.25 0.25 0.25 F F F\n",
         {"Si"},
         true},
        {"Cartesian",
         "Si\n1.0\n" + si_vectors + "Si\n2\nCartesian\n0 0 0\n1.3575 1.3575 1.3575\n",
         {"Si"},
         true},
        {"Cartesian scaled by the factor",
         "Si\n5.43\n" + unit + "Si\n2\nkartesisch\n0 0 0\n0.25 0.25 0.25\n",
         {"Si"},
         true},
        {"CONTCAR with velocities",
         "Si\n1.0\n" + si_vectors + "Si\n2\n" + fractional +
             " \n  0.1E-02  0.0E+00  0.0E+00\n  0.0E+00  0.0E+00  0.0E+00\n",
         {"Si"},
         true},
    };
}

}  // namespace

TEST(StructureReader, EveryLayoutGivesTheSameStructure) {
    for (const auto& layout : silicon_layouts()) {
        // Names the layout in each failure message, since the checks below are shared by all of
        // them.
        SCOPED_TRACE(layout.name);
        const Structure s = parse_structure(layout.text, "POSCAR");
        EXPECT_EQ(s.file, "POSCAR");
        EXPECT_EQ(s.species, layout.species);
        EXPECT_EQ(s.species_named, layout.named);
        EXPECT_EQ(s.counts, (std::vector<int>{2}));
        // Fatal on a mismatch, because positions[1] is read below and would be out of bounds with
        // fewer ions.
        ASSERT_EQ(s.ions(), 2u);
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(s.lattice.a[i][c], i == c ? 0.0 : 2.715, 1e-12) << i << c;
        // Positions are compared as fractions of the lattice vectors, so the Cartesian layouts
        // pass only if the reader converts them.
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(s.positions[0][c], 0.0, 1e-12);
            EXPECT_NEAR(s.positions[1][c], 0.25, 1e-12);
        }
    }
}

// Several species, names from a VASP 4 comment written as a formula, and a file read from disk.
TEST(StructureReader, SpeciesAndCountsInOrder) {
    const std::string vectors = "3.18 0 0\n-1.59 2.754 0\n0 0 15\n";
    const std::string positions =
        "Direct\n0.6667 0.3333 0.25\n0.3333 0.6667 0.354\n0.3333 0.6667 0.146\n";
    test::TempFolder folder;
    // The comment's formula says 2 and 4 while the count line says 1 and 2; the expectations below
    // hold only if the counts come from the count line and the comment is kept as plain text.
    folder.write("CONTCAR", "Mo2 S4\n1.0\n" + vectors + "Mo S\n1 2\n" + positions);
    const Structure named = read_structure(folder.file("CONTCAR"));
    EXPECT_EQ(named.comment, "Mo2 S4");
    EXPECT_EQ(named.species, (std::vector<std::string>{"Mo", "S"}));
    EXPECT_EQ(named.counts, (std::vector<int>{1, 2}));
    // The third ion is the second S: positions keep the order of the file, with the ions of each
    // species following one another as counts gives them.
    EXPECT_NEAR(named.positions[2][2], 0.146, 1e-15);

    // Without the species line the names have to come from the comment: "Mo2 S4" gives Mo and S,
    // its digits dropped, and species_named records that no species line gave them.
    const Structure old = parse_structure("Mo2 S4\n1.0\n" + vectors + "1 2\n" + positions, "x");
    EXPECT_EQ(old.species, named.species);
    EXPECT_FALSE(old.species_named);
    // "MoS2" written as one word is not split into elements, so the two counts get the numbered
    // names X1 and X2.
    const Structure unnamed = parse_structure("MoS2\n1.0\n" + vectors + "1 2\n" + positions, "x");
    EXPECT_EQ(unnamed.species, (std::vector<std::string>{"X1", "X2"}));

    // Written again in the VASP 5 layout, it reads back as the same structure.
    const Structure again = parse_structure(poscar_text(named), "again");
    EXPECT_EQ(again.species, named.species);
    EXPECT_EQ(again.counts, named.counts);
    EXPECT_EQ(again.comment, named.comment);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) {
            // Compared within a tolerance because the numbers have passed through text, where the
            // last digits may be rounded.
            EXPECT_NEAR(again.lattice.a[i][c], named.lattice.a[i][c], 1e-12);
            EXPECT_NEAR(again.positions[i][c], named.positions[i][c], 1e-12);
        }
}

TEST(StructureReader, RefusedWithFileLineAndReason) {
    const std::string head = "Si\n1.0\n" + si_vectors;  // lines 1 to 5
    // A cube with 5 Ang edges, so fractional offsets turn into distances easily: 0.01 is 0.05 Ang,
    // and 0.99 is 0.05 Ang from the image of the origin across the face.
    const std::string cube = "Si\n1.0\n5 0 0\n0 5 0\n0 0 5\n";
    struct Case {
        const char* name;
        std::string text;
        long line;
        // A part of the expected reason, searched for anywhere in the message, so wording around
        // it may change without breaking the case.
        const char* reason;
    } cases[] = {
        {"empty file", "", 0, "has 0 lines; the scale factor and the three lattice vectors"},
        {"vasprun.xml", "<?xml version=\"1.0\"?>\n<modeling>\n", 1, "is an XML file"},
        {"a PROCAR", "PROCAR lm decomposed\n# of k-points:  60  # of bands:  24  # of ions:   3\n",
         0, "has 2 lines"},
        {"a KPOINTS file", "k-points\n0\nGamma\n4 4 4\n0 0 0\n", 3,
         "expected lattice vector 1 as three numbers, found \"Gamma\""},
        {"words for the scale", "Si\nscale\n" + si_vectors + "Si\n2\n", 2,
         "expected the scale factor"},
        {"flat lattice", "Si\n1.0\n1 0 0\n0 1 0\n1 1 0\nSi\n1\nDirect\n0 0 0\n", 3,
         "span no volume"},
        {"a cell of a light year", "Si\n1.0\n1e16 0 0\n0 5 0\n0 0 5\nSi\n1\nDirect\n0 0 0\n", 3,
         "lattice vector 1 is 1e+16 Ang long; a structure's lattice vectors are at most 10000 Ang"},
        {"no counts", head + "Si\n", 0, "has 6 lines; the ion counts are expected on line 7"},
        {"counts not whole", head + "Si\n2.5\nDirect\n", 7, "as whole numbers, found \"2.5\""},
        {"negative count", head + "Si O\n2 -1\nDirect\n", 7, "found \"-1\""},
        {"counts short of the names", head + "Si O\n2\nDirect\n0 0 0\n0.25 0.25 0.25\n", 7,
         "holds 1 ion counts for the 2 species names of line 6"},
        {"no atoms", head + "Si\n0\nDirect\n", 7, "holds no atoms: the ion counts add up to 0"},
        {"no coordinate mode", head + "Si\n2\n", 0, "\"Direct\" or \"Cartesian\" is expected"},
        {"reciprocal positions", head + "Si\n2\nReciprocal\n0 0 0\n0.25 0.25 0.25\n", 8,
         "expected \"Direct\" or \"Cartesian\" before the positions, found \"Reciprocal\""},
        {"fewer positions than ions", head + "Si\n3\nDirect\n0 0 0\n0.25 0.25 0.25\n", 11,
         "add up to 3 ions, but only 2 follow, on lines 9 to 10"},
        {"velocities after too few positions",
         head + "Si\n3\nDirect\n0 0 0\n0.25 0.25 0.25\n\n0 0 0\n0 0 0\n0 0 0\n", 11,
         "add up to 3 ions, but only 2 follow"},
        {"no positions at all", head + "Si\n2\nDirect\n", 9, "but none follows line 8"},
        {"more positions than ions", head + "Si\n1\nDirect\n0 0 0\n0.25 0.25 0.25\n", 10,
         "holds a position beyond the 1 ions that the counts on line 7 add up to"},
        {"a word in a position", head + "Si\n2\nDirect\n0 0 0\n0.25 x 0.25\n", 10,
         "expected the position of ion 2 as three numbers, found \"0.25 x 0.25\""},
        {"overlapping ions", cube + "Si\n2\nDirect\n0 0 0\n0.01 0 0\n", 10,
         "ion 2 (Si) lies 0.0500 Ang from ion 1 (Si, line 9) or a periodic image of it"},
        {"overlapping through the cell's face", cube + "Si O\n1 1\nDirect\n0 0 0\n0.99 0 1\n", 10,
         "ion 2 (O) lies 0.0500 Ang from ion 1 (Si, line 9)"},
        // The nearest image of the first ion is (0, 0, 5) = a3 - 9 a1 - 9 a2: far outside the
        // neighbouring cells of this slanted basis.
        {"overlapping in a slanted cell",
         "x\n1.0\n5 0 0\n0 5 0\n45 45 5\nSi\n2\nCartesian\n0 0 0\n0 0 4.8\n", 10,
         "lies 0.2000 Ang from ion 1"},
        {"ion overlapping its own images", "x\n1.0\n0.3 0 0\n0 5 0\n0 0 5\nH\n1\nDirect\n0 0 0\n",
         9, "the lattice has a vector of length 0.3000 Ang, shorter than 0.5 Ang"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parse_structure(c.text, "POSCAR");
            // Reached only when the text was accepted. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), "POSCAR");
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(read_structure("/nonexistent/POSCAR"), Error);
}

// Ions near each other but not overlapping, also across the cell's faces, are kept; so are
// ions that lie outside the cell (positions are not wrapped).
TEST(StructureReader, NeighboursAcrossFacesAreNoOverlap) {
    // The second ion sits at 0.85 * 5 = 4.25 Ang, 0.75 Ang from the image of the first at 5 Ang.
    // The third is equivalent to the cell's centre, about 4.33 Ang from the first ion's nearest
    // image.
    const Structure s = parse_structure(
        "x\n1.0\n5 0 0\n0 5 0\n0 0 5\nSi\n3\nDirect\n0 0 0\n0.85 0 0\n1.5 1.5 -0.5\n", "POSCAR");
    EXPECT_EQ(s.ions(), 3u);
    // Exact comparison works because 1.5 and -0.5 have exact binary forms, and it would fail if
    // the ion were moved into the cell.
    EXPECT_EQ(s.positions[2], (Vec3{1.5, 1.5, -0.5}));
}

// A vasprun.xml read as a structure file gives its final structure with the species of
// <atominfo>, whatever its name; structures not read from a POSCAR text (vasprun.xml, a
// Python object) are checked as a POSCAR's ions are, with no line to name.
TEST(StructureReader, VasprunAndStructuresBuiltElsewhere) {
    if (!std::filesystem::exists(ORVALIS_REALDATA "/Si-vasprun/vasprun.xml"))
        GTEST_SKIP() << "real VASP files not found under " ORVALIS_REALDATA;
    test::TempFolder folder;
    // The copy is called "run", so neither name nor extension tells the reader that it holds XML.
    std::filesystem::copy_file(ORVALIS_REALDATA "/Si-vasprun/vasprun.xml", folder.file("run"));
    for (const std::string& path :
         {std::string(ORVALIS_REALDATA "/Si-vasprun/vasprun.xml"), folder.file("run")}) {
        const Structure s = read_structure(path);
        EXPECT_EQ(s.file, path);
        EXPECT_EQ(s.species, std::vector<std::string>{"Si"});
        EXPECT_EQ(s.counts, std::vector<int>{2});
        EXPECT_EQ(s.ions(), 2u);
    }

    // The valid structure that each case below spoils in one respect; its ions are about 4.33 Ang
    // apart.
    const Structure good = parse_structure(
        "x\n1.0\n5 0 0\n0 5 0\n0 0 5\nSi O\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n", "object");
    // Shows that the unchanged structure passes, so each refusal below is due to the case's own
    // change.
    EXPECT_NO_THROW(check_structure(good));
    struct Case {
        const char* name;
        std::function<void(Structure&)> change;
        const char* reason;
    } cases[] = {
        {"counts short of the species", [](Structure& s) { s.counts = {2}; },
         "names 2 species but gives 1 ion counts"},
        {"no atoms",
         [](Structure& s) {
             // The positions are cleared along with the counts, so both agree on zero and the
             // refusal is for having no atoms, not for a mismatch.
             s.counts = {0, 0};
             s.positions.clear();
         },
         "holds no atoms"},
        {"counts short of the positions",
         [](Structure& s) {
             // Two counts still match the two species, but they add up to 1 while 2 positions
             // remain, which singles out the check on the sum.
             s.counts = {1, 0};
         },
         "add up to 1 ions, but 2 positions are given"},
        {"flat lattice",
         [](Structure& s) {
             // The third vector becomes a1 + a2, which puts all three in one plane.
             s.lattice.a[2] = {5, 5, 0};
         },
         "span no volume"},
        {"infinite position",
         [](Structure& s) { s.positions[1][0] = std::numeric_limits<double>::infinity(); },
         "the position of ion 2 lies outside"},
        {"overlapping ions",
         [](Structure& s) {
             // 0.02 of a 5 Ang edge is the 0.1000 Ang named in the reason.
             s.positions[1] = {0.02, 0, 0};
         },
         "ion 2 (O) lies 0.1000 Ang from ion 1 (Si) or a periodic image of it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so no change carries over into the next.
        Structure s = good;
        c.change(s);
        try {
            check_structure(s);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            // The name given when the structure was parsed travels in it, so the error can still
            // name its source.
            EXPECT_EQ(e.file(), "object");
            EXPECT_EQ(e.line(), 0);
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
        }
    }
}
