// The lattice of a structure file and its reciprocal lattice; the species names of VASP 6.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../realdata.hpp"
#include "../temp_folder.hpp"
#include "analysis/contcar.hpp"
#include "analysis/lattice.hpp"
#include "common/error.hpp"

using namespace orvalis;
using test::TempFolder;

namespace {

const double two_pi = 2 * std::numbers::pi;

std::string structure(const std::string& scale, const std::string& vectors,
                      const std::string& species = "Si\n2\n") {
    return "title\n" + scale + "\n" + vectors + species + "Direct\n0 0 0\n0.25 0.25 0.25\n";
}

// In units of the scale factor these span a volume of 0.25, so a case that pairs them with a bad
// scale line can only be refused for the scale.
const std::string fcc_vectors = "0.0 0.5 0.5\n0.5 0.0 0.5\n0.5 0.5 0.0\n";

// Joins reason and line number into one string, so that a case can match either or both with a
// single substring. The file name is checked here for every refusal; a structure that is accepted
// gives "no error", which no expected message contains.
std::string error_of(const std::string& contcar) {
    TempFolder f;
    f.write("CONTCAR", contcar);
    try {
        read_lattice_vectors(f.file("CONTCAR"));
    } catch (const Error& e) {
        EXPECT_EQ(e.file(), f.file("CONTCAR"));
        return e.reason() + " (line " + std::to_string(e.line()) + ")";
    }
    return "no error";
}

}  // namespace

// a_i . b_j = 2 pi delta_ij, and the FCC reciprocal vectors by hand: b1 = 2 pi / a (-1, 1, 1).
TEST(Lattice, ReciprocalOfFccAndHexagonal) {
    const double a = 5.431;
    const Mat3 fcc{{{0, a / 2, a / 2}, {a / 2, 0, a / 2}, {a / 2, a / 2, 0}}};
    const Mat3 b = reciprocal_lattice(fcc);
    const double u = two_pi / a;
    const Mat3 expected{{{-u, u, u}, {u, -u, u}, {u, u, -u}}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[i][c], expected[i][c], 1e-12) << i << c;

    // Two vectors of length 3.2 at 120 degrees. Unlike the FCC matrices, which are symmetric, this
    // one tells rows from columns: a transposed result would pass above but fail here.
    const Mat3 hex{{{3.2, 0, 0}, {-1.6, 1.6 * std::sqrt(3.0), 0}, {0, 0, 15}}};
    const Mat3 h = reciprocal_lattice(hex);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double d = hex[i][0] * h[j][0] + hex[i][1] * h[j][1] + hex[i][2] * h[j][2];
            EXPECT_NEAR(d, i == j ? two_pi : 0.0, 1e-12);
        }
    // |b1| = 4 pi / (a sqrt 3) for the hexagonal net.
    EXPECT_NEAR(std::hypot(h[0][0], h[0][1]), 4 * std::numbers::pi / (3.2 * std::sqrt(3.0)), 1e-12);
    // The second vector is twice the first, so the volume to divide by is 0.
    EXPECT_THROW(reciprocal_lattice(Mat3{{{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}}), Error);
}

// One scale factor, the cell volume as a negative number, three factors per axis: the same cell.
TEST(Lattice, ScaleFactorsAsVaspReadsThem) {
    struct Case {
        const char* name;
        std::string scale, vectors;
        // The single factor expected after reading, not the number written in the file. For "-128"
        // the vectors span 2, and the cube root of 128 / 2 is 4; with vectors spanning 16 it is
        // the cube root of 8, 2. Three factors go into the vectors axis by axis and leave 1.
        double a_scale;
    } cases[] = {
        {"factor", "4.0", "1 0 0\n0 1 0\n0 0 2\n", 4.0},
        {"volume", "-128", "1 0 0\n0 1 0\n0 0 2\n", 4.0},
        {"volume of scaled vectors", "  -128.0000  ! comment", "2 0 0\n0 2 0\n0 0 4\n", 2.0},
        {"three factors", "4 4 8", "1 0 0\n0 1 0\n0 0 1\n", 1.0},
        {"factor 1, comments after the vectors", "1.0", "4 0 0 a1\n0 4 0 a2\n0 0 8 a3\n", 1.0},
    };
    for (const auto& c : cases) {
        TempFolder f;
        f.write("CONTCAR", structure(c.scale, c.vectors));
        const LatticeVectors lv = read_lattice_vectors(f.file("CONTCAR"));
        // Every case describes this cell, of volume 4 * 4 * 8 = 128.
        const Mat3 want{{{4, 0, 0}, {0, 4, 0}, {0, 0, 8}}};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(lv.a[i][k], want[i][k], 1e-12) << c.name;
        EXPECT_NEAR(lv.scale, c.a_scale, 1e-12) << c.name;
    }
}

TEST(Lattice, RefusedWithFileAndLine) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"title\n1.0\n1 0 0\n",
         "has 3 lines; the scale factor and the three lattice vectors are "
         "expected on lines 2 to 5 (line 0)"},
        {structure("Direct", fcc_vectors), "expected the scale factor"},
        {structure("0.0", fcc_vectors), "the scale factor is 0 (line 2)"},
        {structure("1 1 -1", fcc_vectors), "three scale factors must each be greater than 0"},
        {structure("1.0", "0 0.5 0.5\n0.5 x 0.5\n0.5 0.5 0\n"),
         "expected lattice vector 2 as three numbers, found \"0.5 x 0.5\" (line 4)"},
        {structure("1.0", "1 0 0\n0 1 0\n1 1 0\n"), "span no volume"},
        {structure("1.0", "1 0 0\n0 0 0\n0 0 1\n"), "span no volume"},
    };
    for (const auto& c : cases) {
        const std::string got = error_of(c.text);
        EXPECT_NE(got.find(c.message), std::string::npos)
            << "got: " << got << "\nexpected: " << c.message;
    }
}

// VASP 6 writes the hash of each potential after the species name.
TEST(SpeciesNames, Vasp6HashesDroppedOldStyleRefused) {
    TempFolder f;
    f.write("CONTCAR", structure("1.0", fcc_vectors,
                                 "Ta/b94d0231aa3  Ni/0534bc51ca8  Te/e13b0861f25\n1 1 2\n"));
    EXPECT_EQ(read_species_names(f.file("CONTCAR")), (std::vector<std::string>{"Ta", "Ni", "Te"}));
    f.write("CONTCAR", structure("1.0", fcc_vectors, "Ga As\n1 1\n"));
    EXPECT_EQ(read_species_names(f.file("CONTCAR")), (std::vector<std::string>{"Ga", "As"}));
    // A count stands where the names should be, so there are no names to return.
    f.write("CONTCAR", structure("1.0", fcc_vectors, "2\nDirect\n"));
    EXPECT_THROW(read_species_names(f.file("CONTCAR")), Error);
}

TEST(Lattice, RealStructureFiles) {
    ORVALIS_REQUIRE_REALDATA();
    const LatticeVectors mos2 = read_lattice_vectors(ORVALIS_REALDATA "/MoS2/CONTCAR");
    // Compared exactly: reading and scaling must not change even the last bit.
    EXPECT_EQ(mos2.a[1][1], 2.7573040480038769);
    EXPECT_EQ(mos2.a[2][2], 15.0);
    // The old-style POSCAR of Si: scale 5.431, FCC vectors of length a / sqrt 2.
    const LatticeVectors si = read_lattice_vectors(ORVALIS_REALDATA "/Si-band/POSCAR");
    EXPECT_EQ(si.scale, 5.431);
    // Only y and z enter, so this is the full length just when x is 0, as in (0, a/2, a/2): 2.7155
    // * sqrt 2 = 3.8403.
    EXPECT_NEAR(std::hypot(si.a[0][1], si.a[0][2]), 5.431 / std::sqrt(2.0), 1e-12);
}
