// The cells of the convention, k-points spaced by true length, and listings of parameters
// already in the convention's setting.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "../temp_folder.hpp"
#include "common/error.hpp"
#include "kpath/kpoints_writer.hpp"
#include "kpath/lattice_listing.hpp"
#include "kpath/standard_lattice.hpp"

namespace orvalis {
namespace {

const double pi = std::numbers::pi;

double angle(const Coordinates& u, const Coordinates& v) {
    return std::acos(dot3(u, v) / (norm3(u) * norm3(v))) * 180 / pi;
}

std::string error_of(const auto& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// The conventional cell has the parameters it was built from, is right-handed, and the primitive
// cell holds the conventional cell's volume shared by its lattice points (1, 2 or 4).
TEST(StandardCells, ConventionalCellHasItsParametersAndPrimitiveCellItsShare) {
    struct Case {
        const char* label;
        LatticeParameters p;
        double lattice_points;
    } cases[] = {
        {"Cubic, primitive, cP", {3, 3, 3, 90, 90, 90}, 1},
        {"Cubic, face-centered, cF", {5.43, 5.43, 5.43, 90, 90, 90}, 4},
        {"Cubic, body-centered, cI", {2.87, 2.87, 2.87, 90, 90, 90}, 2},
        {"Hexagonal, primitive, hP", {3, 3, 5, 90, 90, 120}, 1},
        {"Rhombohedral, primitive, hR", {4.75, 4.75, 4.75, 57.2, 57.2, 57.2}, 1},
        {"Rhombohedral, primitive, hR", {3, 3, 3, 100, 100, 100}, 1},
        {"Tetragonal, primitive, tP", {3, 3, 4, 90, 90, 90}, 1},
        {"Tetragonal, body-centered, tI", {4, 4, 3, 90, 90, 90}, 2},
        {"Orthorhombic, primitive, oP", {3, 4, 5, 90, 90, 90}, 1},
        {"Orthorhombic, C-centered, oS", {5, 7, 3, 90, 90, 90}, 2},
        {"Orthorhombic, face-centered, oF", {3, 6, 9, 90, 90, 90}, 4},
        {"Orthorhombic, body-centered, oI", {3, 4, 5, 90, 90, 90}, 2},
        {"Monoclinic, primitive, mP", {3, 4, 5, 80, 90, 90}, 1},
        {"Monoclinic, C-centered, mS", {6, 4, 5, 80, 90, 90}, 2},
        {"Triclinic, primitive, aP", {3, 4, 5, 77, 81, 85}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Matrix3 conv = standard_conventional_cell(c.label, c.p);
        EXPECT_NEAR(norm3(conv[0]), c.p.a, 1e-12);
        EXPECT_NEAR(norm3(conv[1]), c.p.b, 1e-12);
        EXPECT_NEAR(norm3(conv[2]), c.p.c, 1e-12);
        EXPECT_NEAR(angle(conv[1], conv[2]), c.p.alpha, 1e-9);
        EXPECT_NEAR(angle(conv[0], conv[2]), c.p.beta, 1e-9);
        EXPECT_NEAR(angle(conv[0], conv[1]), c.p.gamma, 1e-9);
        EXPECT_GT(determinant(conv), 0);
        const Matrix3 prim = standard_primitive_cell(c.label, c.p);
        EXPECT_NEAR(determinant(prim), determinant(conv) / c.lattice_points,
                    1e-9 * determinant(conv));
    }
    // The convention's own primitive vectors of two centred lattices, in its orientation.
    const Matrix3 fcc = standard_primitive_cell("Cubic, face-centered, cF", {2, 2, 2, 90, 90, 90});
    EXPECT_EQ(fcc, (Matrix3{{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}}));
    const Matrix3 orcc =
        standard_primitive_cell("Orthorhombic, C-centered, oS", {2, 4, 5, 90, 90, 90});
    EXPECT_EQ(orcc, (Matrix3{{{1, -2, 0}, {1, 2, 0}, {0, 0, 5}}}));

    EXPECT_NE(error_of([] {
                  standard_conventional_cell("Cubic, primitive, cP", {0, 1, 1});
              }).find("lattice parameter a = 0 Ang"),
              std::string::npos);
    EXPECT_NE(error_of([] {
                  standard_conventional_cell("Triclinic, primitive, aP", {1, 1, 1, 100, 100, 170});
              }).find("no triclinic cell has the angles"),
              std::string::npos);
    EXPECT_NE(error_of([] {
                  standard_conventional_cell("cubic", {});
              }).find("not one of the 14 crystal systems"),
              std::string::npos);
}

// A cubic cell of a = 2 pi has reciprocal vectors of length 1: Gamma-X is 0.5 long, M-Gamma
// sqrt(2)/2, Gamma-R sqrt(3)/2. At 20 k-points per 1/Ang they get ceil(20 d) + 1.
TEST(SpacingByLength, CountsFollowTheTrueLengthOfEachSegment) {
    LatticeEntries entries;
    entries.label = "Cubic, primitive, cP";
    entries.texts = {"6.283185307179586", "1", "1", "90", "90", "90", "10"};
    LatticeListing listing = list_lattice(entries);
    EXPECT_EQ(listing.counts(), (List_data{10, 10, 14, 17, 14, 10}));  // the factor rule
    listing.points_per_inverse_angstrom = 20;
    EXPECT_EQ(listing.counts(), (List_data{11, 11, 16, 19, 16, 11}));
    // The counts do not depend on which segments are ticked.
    listing.ticked = {false, false, true, true, false, false};
    EXPECT_EQ(listing.counts(), (List_data{16, 19}));

    // The writer writes the counts of the listing's own rule.
    test::TempFolder folder;
    EXPECT_EQ(write_kpoints_files(folder.path(), listing), (List_data{16, 19}));
    EXPECT_EQ(folder.read("POINTS.json"), "[16, 19]");
    EXPECT_EQ(folder.read("KPOINTS").substr(0, folder.read("KPOINTS").find("Reciprocal")),
              "Electronic band structure of Cubic, primitive, cP \n35 \n");

    // In the hexagonal cell the lengths come from the metric, not from the fractional
    // coordinates: Gamma-M of a = 2 pi is 1/sqrt 3, Gamma-A of c = pi is 1.
    entries.label = "Hexagonal, primitive, hP";
    entries.texts = {"6.283185307179586", "1", "3.141592653589793", "90", "90", "120", "10"};
    LatticeListing hex = list_lattice(entries);
    hex.points_per_inverse_angstrom = 10;
    const List_data counts = hex.counts();  // Gamma-M-K-Gamma-A-...
    EXPECT_EQ(counts[0], 7);                // ceil(10 / sqrt 3) + 1
    EXPECT_EQ(counts[3], 11);               // Gamma-A
}

TEST(SpacingByLength, RefusedDensitiesAndSegments) {
    Points points{{"Gamma", {{0, 0, 0}, "\\Gamma"}}, {"X", {{0, 0.5, 0}, "X"}}};
    const Matrix3 unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    struct Case {
        Path path;
        double density;
        const char* message;
    } cases[] = {
        {{{"Gamma", "X"}}, 0, "k-points per 1/Ang: 0 is not a number above zero"},
        {{{"Gamma", "X"}}, -5, "is not a number above zero"},
        {{{"Gamma", "X"}}, std::nan(""), "is not a number above zero"},
        {{{"Gamma", "X"}}, 1e9, "more than 100000 k-points"},
        {{{"Gamma", "Gamma"}}, 10, "segment Gamma --> Gamma has length zero"},
        {{{"Gamma", "Y"}}, 10, "names a point that is not in the table"},
    };
    for (const auto& c : cases) {
        const std::string got =
            error_of([&] { counts_by_length(c.path, points, unit, c.density); });
        EXPECT_NE(got.find(c.message), std::string::npos) << got;
    }
    // A tiny segment still gets its two end points.
    points["X"].point = {0, 1e-12, 0};
    EXPECT_EQ(counts_by_length({{"Gamma", "X"}}, points, unit, 1), (List_data{2}));
}

// Parameters already in the convention's setting keep their order: a C-centred orthorhombic
// cell whose c is the shortest length, and a primitive monoclinic one whose twofold axis a is
// the longest, use their a and b as given.
TEST(StandardSetting, CentredOrthorhombicAndMonoclinicLengthsAreNotSorted) {
    const LatticeListing orcc =
        list_lattice_in_standard_setting("Orthorhombic, C-centered, oS", {5, 7, 3, 90, 90, 90}, 10);
    const double zeta = (1 + 25.0 / 49) / 4;
    EXPECT_EQ(orcc.table.points.at("A").point, (Coordinates{zeta, zeta, 0.5}));
    EXPECT_EQ(orcc.kpts.lattice_c, 3);
    LatticeEntries typed;
    typed.label = "Orthorhombic, C-centered, oS";
    typed.texts = {"5", "7", "3", "90", "90", "90", "10"};
    const double sorted_zeta = (1 + 9.0 / 25) / 4;
    EXPECT_EQ(list_lattice(typed).table.points.at("A").point,
              (Coordinates{sorted_zeta, sorted_zeta, 0.5}));

    const LatticeListing mcl =
        list_lattice_in_standard_setting("Monoclinic, primitive, mP", {5, 3, 4, 80, 90, 90}, 10);
    const double ca = std::cos(80 * pi / 180), sa = std::sin(80 * pi / 180);
    const double eta = (1 - 3 * ca / 4) / (2 * sa * sa);
    EXPECT_NEAR(mcl.table.points.at("H").point[1], eta, 1e-15);
    EXPECT_EQ(lattice_parameters(mcl.kpts), (LatticeParameters{5, 3, 4, 80, 90, 90}));
    // The coordinates fit the listing's primitive cell, the one built from these parameters.
    EXPECT_EQ(mcl.primitive_cell(),
              standard_primitive_cell("Monoclinic, primitive, mP", {5, 3, 4, 80, 90, 90}));
}

}  // namespace
}  // namespace orvalis
