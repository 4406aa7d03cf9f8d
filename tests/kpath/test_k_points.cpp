// Lattice tables, dispatch and segment counts of the k-path generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "common/error.hpp"
#include "kpath/crystal_systems.hpp"
#include "kpath/k_points.hpp"

namespace orvalis {
namespace {

// Radians per degree: the tests give angles in degrees, but std::sin and std::tan take radians.
const double deg = std::numbers::pi / 180.0;

// One input of the generator with the variant name and the table and path sizes it must give.
// Lengths may stand in any order: 3, 1, 2 for ORCF1 checks the sorting as well.
struct Variant_case {
    const char* label;
    double a, b, c, alpha, beta, gamma;
    const char* variant;
    std::size_t points;
    std::size_t segments;
};

// One parameter set per variant of the convention, with the sizes of its table and path.
const Variant_case variant_cases[] = {
    {"Cubic, primitive, cP", 1, 1, 1, 90, 90, 90, "CUB", 4, 6},
    {"Cubic, face-centered, cF", 1, 1, 1, 90, 90, 90, "FCC", 6, 10},
    {"Cubic, body-centered, cI", 1, 1, 1, 90, 90, 90, "BCC", 4, 6},
    {"Hexagonal, primitive, hP", 1, 1, 1, 90, 90, 90, "HEX", 6, 9},
    {"Rhombohedral, primitive, hR", 1, 1, 1, 60, 90, 90, "RHL1", 12, 9},
    {"Rhombohedral, primitive, hR", 1, 1, 1, 100, 90, 90, "RHL2", 8, 9},
    {"Tetragonal, primitive, tP", 1, 1, 1, 90, 90, 90, "TET", 6, 9},
    {"Tetragonal, body-centered, tI", 3, 1, 2, 90, 90, 90, "BCT1", 7, 9},
    {"Tetragonal, body-centered, tI", 2, 1, 3, 90, 90, 90, "BCT2", 9, 11},
    {"Orthorhombic, primitive, oP", 1, 1, 1, 90, 90, 90, "ORC", 8, 12},
    {"Orthorhombic, C-centered, oS", 5, 6, 3, 90, 90, 90, "ORCC", 10, 12},
    {"Orthorhombic, face-centered, oF", 3, 1, 2, 90, 90, 90, "ORCF1", 9, 11},
    {"Orthorhombic, face-centered, oF", 2.5, 3, 2, 90, 90, 90, "ORCF2", 11, 13},
    {"Orthorhombic, face-centered, oF", 5, 3.75, 3, 90, 90, 90, "ORCF3", 9, 10},
    {"Orthorhombic, body-centered, oI", 5, 3, 4, 90, 90, 90, "ORCI", 13, 13},
    {"Monoclinic, primitive, mP", 5, 3, 4, 90, 80, 90, "MCL", 16, 11},
    {"Monoclinic, C-centered, mS", 3, 4, 5, 90, 80, 90, "MCLC1", 17, 10},
    {"Monoclinic, C-centered, mS", 4 * std::sin(80 * deg), 4, 5, 80, 90, 90, "MCLC2", 17, 8},
    {"Monoclinic, C-centered, mS", 4, 4, 10, 60, 90, 90, "MCLC3", 17, 11},
    {"Monoclinic, C-centered, mS", 4, 8, 4, 60, 90, 90, "MCLC4", 17, 10},
    {"Monoclinic, C-centered, mS", 5, 4.5, 33.749999999999865, 60, 90, 90, "MCLC4", 17, 10},
    {"Monoclinic, C-centered, mS", 6, 4.2, 4, 90, 90, 70, "MCLC5", 19, 12},
    {"Triclinic, primitive, aP", 1, 1, 1, 90, 90, 90, "TRI1a", 8, 7},
    {"Triclinic, primitive, aP", 1, 1, 1, 80, 80, 80, "TRI1a", 8, 7},
    {"Triclinic, primitive, aP", 1, 1, 1, 100, 100, 100, "TRI1b", 8, 7},
};

// Returns a fresh object for each call, so the sorting and angle changes that Kpoint_path makes
// stay out of variant_cases.
K_points make(const Variant_case& v, long long factor = 10) {
    return K_points(v.label, v.a, v.b, v.c, v.alpha, v.beta, v.gamma, factor);
}

// Drops backslashes and underscores, which turns a display symbol into its table key: "\\Sigma_1"
// becomes "Sigma1".
std::string strip_markup(const std::string& sym) {
    std::string out;
    for (char ch : sym)
        if (ch != '\\' && ch != '_') out += ch;
    return out;
}

TEST(KpointTables, EveryVariantHasItsSizesKeysAndIsStableOnRepeatedCalls) {
    for (const auto& v : variant_cases) {
        SCOPED_TRACE(std::string(v.label) + " / " + v.variant);
        K_points k = make(v);
        auto table = k.Kpoint_path();
        ASSERT_TRUE(table.has_value());
        // The MCLC4 row with 33.749999999999865 lies on its boundary only to rounding. Sorted to a
        // = 4.5, b = 5, c = 33.75 with alpha = 60, b cos(alpha) / c + (b sin(alpha) / a)^2 is
        // 0.0741 + 0.9259 = 1, so an exact comparison with 1 could choose another variant.
        EXPECT_EQ(table->variant, v.variant);
        EXPECT_EQ(table->points.size(), v.points);
        EXPECT_EQ(table->path.size(), v.segments);
        // Checked first because at() throws on a missing key.
        ASSERT_TRUE(table->points.count("Gamma"));
        EXPECT_EQ(table->points.at("Gamma").point, (Coordinates{0, 0, 0}));
        EXPECT_EQ(table->points.at("Gamma").Sym, "\\Gamma");
        for (const auto& [key, e] : table->points) {
            // Ties key and symbol together: a point renamed in one place but not in the other
            // fails here.
            EXPECT_EQ(strip_markup(e.Sym), key);
            EXPECT_EQ(e.Sym.find(' '), std::string::npos);
        }
        for (const auto& seg : table->path) {
            // Both ends of a segment must be keys of the same table, as min_distance is given the
            // path and the points together and finds each end by its name.
            EXPECT_TRUE(table->points.count(seg[0])) << seg[0];
            EXPECT_TRUE(table->points.count(seg[1])) << seg[1];
            // A segment from a point to itself would have length zero, which min_distance refuses.
            EXPECT_NE(seg[0], seg[1]);
        }
        // Sorting and the monoclinic angle have been applied; a second call sees the same.
        auto again = k.Kpoint_path();
        ASSERT_TRUE(again.has_value());
        // The second call starts from the changed object. The mP row 5, 3, 4 with beta = 80 has by
        // then become 3, 4, 5 with alpha = 80, and must still give an equal table.
        EXPECT_EQ(*again, *table);
    }
}

TEST(KpointTables, DispatchNeedsTheExactLabelAndBothOrdersHoldTheSameFourteen) {
    // A label that differs by a capital or a space gives an empty result, not an error. The short
    // symbol "cP" is not accepted here either; crystal_label_for turns it into the full label.
    EXPECT_FALSE(K_points("cubic, primitive, cP").Kpoint_path().has_value());
    EXPECT_FALSE(K_points("Cubic,primitive, cP").Kpoint_path().has_value());
    EXPECT_FALSE(K_points("cP").Kpoint_path().has_value());
    EXPECT_FALSE(K_points().Kpoint_path().has_value());

    auto dispatch = crystal_labels_dispatch_order();
    auto menu = crystal_labels_menu_order();
    // The first entries are checked before the sorting below, which destroys both orders.
    EXPECT_EQ(dispatch[0], "Cubic, primitive, cP");
    EXPECT_EQ(menu[0], "Triclinic, primitive, aP");
    for (const auto& label : dispatch) EXPECT_TRUE(K_points(label).Kpoint_path().has_value());
    std::sort(dispatch.begin(), dispatch.end());
    std::sort(menu.begin(), menu.end());
    // Once sorted, the lists are equal only if they hold the same labels equally often, so a label
    // added to one order but not to the other fails here.
    EXPECT_EQ(dispatch, menu);

    EXPECT_EQ(crystal_label_for("cF"), "Cubic, face-centered, cF");
    EXPECT_EQ(crystal_label_for("mS"), "Monoclinic, C-centered, mS");
    EXPECT_EQ(crystal_label_for("Triclinic, primitive, aP"), "Triclinic, primitive, aP");
    // The short symbols are case-sensitive: "cF" is known and "CF" is not.
    EXPECT_FALSE(crystal_label_for("CF").has_value());
    EXPECT_FALSE(crystal_label_for("cubic").has_value());
}

TEST(KpointTables, FixedTablesIgnoreTheParameters) {
    for (const char* label :
         {"Cubic, primitive, cP", "Cubic, face-centered, cF", "Cubic, body-centered, cI",
          "Tetragonal, primitive, tP", "Orthorhombic, primitive, oP", "Hexagonal, primitive, hP"}) {
        SCOPED_TRACE(label);
        // Even lengths and angles no cell has are not refused by a table that never reads them.
        auto odd = K_points(label, -2, 0, 7, 0, 200, 45).Kpoint_path();
        auto plain = K_points(label).Kpoint_path();
        // Both results are dereferenced next, which is undefined for an empty optional.
        ASSERT_TRUE(odd && plain);
        EXPECT_EQ(*odd, *plain);
    }
}

TEST(KpointTables, CubicPathAndHexagonalDecimalThird) {
    // The order of this path matters beyond this test: the segment count tests pick segments by
    // index, such as path[2] for M-Gamma and path[5] for M-R.
    auto cub = K_points("Cubic, primitive, cP").Kpoint_path();
    EXPECT_EQ(
        cub->path,
        (Path{{"Gamma", "X"}, {"X", "M"}, {"M", "Gamma"}, {"Gamma", "R"}, {"R", "X"}, {"M", "R"}}));
    EXPECT_EQ(cub->points.at("R").point, (Coordinates{0.5, 0.5, 0.5}));

    auto hex = K_points("Hexagonal, primitive, hP").Kpoint_path();
    const auto& P = hex->points;
    EXPECT_EQ(P.at("K").point, (Coordinates{0.33333, 0.33333, 0}));
    // Exact equality holds only if K and H carry the same rounded third, which then cancels and
    // leaves 0.5. With 1/3 in one of them the length would come out slightly above it.
    EXPECT_EQ(K_points::Length(P.at("K").point, P.at("H").point), 0.5);
    const double k_gamma = K_points::Length(P.at("K").point, P.at("Gamma").point);
    // The table keeps the five-digit decimal, so K-Gamma is 0.471400 where an exact third would
    // give 0.471405. Replacing 0.33333 by 1.0 / 3 breaks this line.
    EXPECT_LT(k_gamma, std::sqrt(2.0) / 3);
    EXPECT_DOUBLE_EQ(k_gamma, 0.33333 * std::sqrt(2.0));
}

TEST(KpointTables, BodyCentredTetragonal) {
    // c < a: BCT1 with eta = (1 + 4/9)/4 = 13/36, whatever b is (b is neither read nor sorted).
    for (double b : {1.0, 7.0}) {
        // The two values of b lie on either side of a = 3 and c = 2. If b took part in a sort, a
        // and c would change and eta with them.
        auto t = K_points("Tetragonal, body-centered, tI", 3, b, 2).Kpoint_path();
        EXPECT_EQ(t->variant, "BCT1");
        const auto z = t->points.at("Z").point;
        EXPECT_DOUBLE_EQ(z[0], 13.0 / 36);
        EXPECT_DOUBLE_EQ(z[1], 13.0 / 36);
        EXPECT_DOUBLE_EQ(z[2], -13.0 / 36);
        EXPECT_EQ(t->points.at("Z1").Sym, "Z_1");
    }
    // a = c falls on the BCT2 side, with eta = zeta = 1/2.
    auto eq = K_points("Tetragonal, body-centered, tI", 2, 1, 2).Kpoint_path();
    // Equality must go to BCT2, since BCT1 needs c < a. Sigma and Y then have the same coordinates
    // but remain two entries with their own keys.
    EXPECT_EQ(eq->variant, "BCT2");
    EXPECT_EQ(eq->points.at("Sigma").point, (Coordinates{-0.5, 0.5, 0.5}));
    EXPECT_EQ(eq->points.at("Y").point, (Coordinates{-0.5, 0.5, 0.5}));
    EXPECT_EQ(eq->points.at("Sigma1").Sym, "\\Sigma_1");
    EXPECT_EQ(eq->points.at("Sigma").Sym, "\\Sigma");
}

TEST(KpointTables, FaceCentredOrthorhombicVariantInEveryOrderOfTheLengths) {
    struct Case {
        double l[3];
        const char* variant;
    } cases[] = {{{1, 2, 3}, "ORCF1"}, {{2, 2.5, 3}, "ORCF2"}, {{3, 3.75, 5}, "ORCF3"}};
    for (const auto& c : cases) {
        double l[3] = {c.l[0], c.l[1], c.l[2]};
        // next_permutation stops after the last order in ascending sequence, so the loop sees all
        // six orders only when it starts from the sorted one.
        std::sort(l, l + 3);
        do {
            K_points k("Orthorhombic, face-centered, oF", l[0], l[1], l[2]);
            auto t = k.Kpoint_path();
            // 1/a^2 is compared with 1/b^2 + 1/c^2 for the sorted lengths. For 1, 2, 3 it is 1
            // against 0.361, the larger, hence ORCF1; for 2, 2.5, 3 it is 0.25 against 0.271,
            // hence ORCF2; for 3, 3.75, 5 both are 0.1111, and the equality is ORCF3.
            EXPECT_EQ(t->variant, c.variant) << l[0] << " " << l[1] << " " << l[2];
            // The case lists its lengths in ascending order, so these lines check that the call
            // leaves the object itself sorted, whatever order it was given.
            EXPECT_EQ(k.lattice_a, c.l[0]);
            EXPECT_EQ(k.lattice_b, c.l[1]);
            EXPECT_EQ(k.lattice_c, c.l[2]);
        } while (std::next_permutation(l, l + 3));
    }
    // ORCF1 with 1, 2, 3: zeta = 41/144 and eta = 49/144.
    auto t = K_points("Orthorhombic, face-centered, oF", 3, 1, 2).Kpoint_path();
    // With a = 1, b = 2 and c = 3, zeta is (1 + 1/4 - 1/9) / 4 = 41/144, and eta has a plus before
    // the 1/9: 49/144. The input order 3, 1, 2 gives these values only after sorting.
    EXPECT_DOUBLE_EQ(t->points.at("A").point[2], 41.0 / 144);
    EXPECT_DOUBLE_EQ(t->points.at("X").point[1], 49.0 / 144);
    // ORCF3 leaves X1 off its path; ORCF1 has the segment T-X1.
    auto has = [](const Path& p, const char* a, const char* b) {
        return std::find(p.begin(), p.end(), Segment{a, b}) != p.end();
    };
    // The search is directed: a path holding X1-T instead of T-X1 would not match.
    EXPECT_TRUE(has(t->path, "T", "X1"));
    auto t3 = K_points("Orthorhombic, face-centered, oF", 3, 3.75, 5).Kpoint_path();
    EXPECT_FALSE(has(t3->path, "T", "X1"));
    // The point stays in the table although the path does not visit it, so the points cannot be
    // derived from the path.
    EXPECT_TRUE(t3->points.count("X1"));
}

TEST(KpointTables, CCentredOrthorhombicSortsAllThreeLengths) {
    K_points k("Orthorhombic, C-centered, oS", 5, 6, 3);
    auto t = k.Kpoint_path();
    EXPECT_EQ(k.lattice_a, 3);
    EXPECT_EQ(k.lattice_b, 5);
    EXPECT_EQ(k.lattice_c, 6);
    // After sorting a = 3 and b = 5, so the coordinate is (1 + 9/25) / 4 = 17/50. The lengths as
    // given, 5 and 6, would make it 0.424.
    EXPECT_DOUBLE_EQ(t->points.at("X").point[0], 17.0 / 50);
}

TEST(KpointTables, Rhombohedral) {
    auto r60 = K_points("Rhombohedral, primitive, hR", 1, 1, 1, 60).Kpoint_path();
    // With cos(60) = 1/2, eta = (1 + 4 cos) / (2 + 4 cos) = 3/4 and nu = 3/4 - eta / 2 = 0.375,
    // which give the coordinates of B and P2 below.
    EXPECT_EQ(r60->variant, "RHL1");
    const auto B = r60->points.at("B").point;
    const auto P2 = r60->points.at("P2").point;
    EXPECT_DOUBLE_EQ(B[0], 0.75);
    EXPECT_DOUBLE_EQ(B[1], 0.5);
    // An absolute tolerance is used because the cosine of 60 degrees is not exactly 1/2 in
    // doubles, and the subtraction 1 - eta makes that error larger relative to the result.
    EXPECT_NEAR(B[2], 0.25, 1e-15);
    EXPECT_DOUBLE_EQ(P2[0], 0.375);
    EXPECT_DOUBLE_EQ(P2[1], 0.375);
    EXPECT_NEAR(P2[2], -0.25, 1e-15);
    // Lengths, beta and gamma play no part.
    EXPECT_EQ(*K_points("Rhombohedral, primitive, hR", 9, 2, 5, 60, 30, 170).Kpoint_path(), *r60);

    EXPECT_EQ(K_points("Rhombohedral, primitive, hR", 1, 1, 1, 89.9).Kpoint_path()->variant,
              "RHL1");
    // The right angle itself belongs to RHL2, while 89.9 is still RHL1.
    EXPECT_EQ(K_points("Rhombohedral, primitive, hR", 1, 1, 1, 90).Kpoint_path()->variant, "RHL2");
    auto r100 = K_points("Rhombohedral, primitive, hR", 1, 1, 1, 100).Kpoint_path();
    EXPECT_EQ(r100->variant, "RHL2");
    // At 100 degrees tan(50) squared is 1.420, so eta is 0.352 and 0.75 - eta / 2 is 0.574.
    const double eta = 1 / (2 * std::pow(std::tan(50 * deg), 2));
    EXPECT_NEAR(r100->points.at("Q").point[0], eta, 1e-15);
    EXPECT_NEAR(eta, 0.35, 0.005);
    EXPECT_NEAR(r100->points.at("P1").point[0], 0.75 - eta / 2, 1e-15);
    EXPECT_NEAR(0.75 - eta / 2, 0.57, 0.005);
}

TEST(KpointTables, PrimitiveMonoclinicTakesTheAngleAndSortsTheLengths) {
    K_points k("Monoclinic, primitive, mP", 5, 3, 4, 90, 80, 90);
    auto t = k.Kpoint_path();
    // The monoclinic angle is moved to alpha and beta keeps its value. Code that reads the angles
    // after Kpoint_path sees the changed alpha, not the 90 it passed.
    EXPECT_EQ(k.alpha, 80);
    EXPECT_EQ(k.beta, 80);
    EXPECT_EQ(k.lattice_a, 3);
    EXPECT_EQ(k.lattice_c, 5);
    const auto H = t->points.at("H").point;  // (0, eta, 1 - nu)
    // With b = 4, c = 5 and alpha = 80, eta = (1 - b cos(alpha) / c) / (2 sin(alpha)^2) = 0.861 /
    // 1.940 = 0.444, and nu = 1/2 - eta c cos(alpha) / b = 0.404.
    EXPECT_NEAR(H[1], 0.44, 0.005);
    EXPECT_NEAR(1 - H[2], 0.40, 0.005);
}

TEST(KpointTables, MonoclinicAngleRule) {
    // Beta and gamma both differ from 90 here, and beta wins: alpha becomes 100. The empty label
    // does not matter, as the rule works on the angles alone.
    K_points k("", 1, 1, 1, 70, 100, 80);
    k.angle_monoclinic();
    EXPECT_EQ(k.alpha, 100);
    EXPECT_EQ(k.gamma, 80);
    // Applying the rule again must change nothing, because each Kpoint_path call on a monoclinic
    // object may meet angles already moved.
    k.angle_monoclinic();
    EXPECT_EQ(k.alpha, 100);
    K_points g("", 1, 1, 1, 70, 90, 80);
    g.angle_monoclinic();
    // Gamma is taken only when beta is 90.
    EXPECT_EQ(g.alpha, 80);
    K_points none("", 1, 1, 1, 70, 90, 90);
    none.angle_monoclinic();
    // With beta and gamma both at 90 there is nothing to move, and alpha is taken as the
    // monoclinic angle already.
    EXPECT_EQ(none.alpha, 70);
}

TEST(KpointTables, CCentredMonoclinicExamples) {
    // a = 3 < b sin(80) = 3.94: MCLC1.
    auto m1 = K_points("Monoclinic, C-centered, mS", 3, 4, 5, 90, 80, 90).Kpoint_path();
    EXPECT_EQ(m1->variant, "MCLC1");
    const auto F1 = m1->points.at("F1").point;  // (zeta, zeta, eta)
    EXPECT_NEAR(F1[0], 0.48, 0.005);
    EXPECT_NEAR(F1[2], 0.71, 0.005);
    // Here psi = 3/4 - a^2 / (4 b^2 sin(alpha)^2) = 0.75 - 9 / 62.07 = 0.605, barely within 0.005
    // of the 0.61 written. Tightening the tolerance needs more digits in the expected value.
    EXPECT_NEAR(m1->points.at("X1").point[0], 0.61, 0.005);  // psi
    EXPECT_NEAR(m1->points.at("I").point[0], 0.63, 0.005);   // phi

    // a = 4 > b sin(70) = 3.95 and S = 1.21: MCLC5 with mu and nu both about 0.50.
    auto m5 = K_points("Monoclinic, C-centered, mS", 4, 4.2, 6, 90, 90, 70).Kpoint_path();
    // S is b cos(alpha) / c + (b sin(alpha) / a)^2 = 0.239 + 0.974 = 1.213 with alpha taken from
    // gamma = 70. Above 1 it selects MCLC5, below 1 MCLC3, and at 1 MCLC4.
    EXPECT_EQ(m5->variant, "MCLC5");
    EXPECT_NEAR(m5->points.at("Y").point[0], 0.50, 0.005);
    EXPECT_NEAR(m5->points.at("F").point[0], 0.50, 0.005);

    // The two variants on an equality: MCLC2 leaves out Y-X1, MCLC4 leaves out I-F1.
    auto has = [](const Path& p, const char* a, const char* b) {
        return std::find(p.begin(), p.end(), Segment{a, b}) != p.end();
    };
    EXPECT_TRUE(has(m1->path, "Y", "X1"));
    auto m2 =
        K_points("Monoclinic, C-centered, mS", 4 * std::sin(80 * deg), 4, 5, 80).Kpoint_path();
    // This a equals b sin(alpha), the boundary case. The point count is 17 for both variants, so
    // the path has to tell them apart.
    EXPECT_FALSE(has(m2->path, "Y", "X1"));
    auto m3 = K_points("Monoclinic, C-centered, mS", 4, 4, 10, 60).Kpoint_path();
    // For c = 10 the sum S is 0.2 + 0.75 = 0.95, which gives MCLC3 and the segment I-F1.
    EXPECT_TRUE(has(m3->path, "I", "F1"));
    auto m4 = K_points("Monoclinic, C-centered, mS", 4, 4, 8, 60).Kpoint_path();
    // For c = 8 the sum S is 0.25 + 0.75 = 1, the equality of MCLC4.
    EXPECT_FALSE(has(m4->path, "I", "F1"));

    // With every angle at 90 the table degenerates: MCLC1 for a < b, MCLC2 for a = b.
    EXPECT_EQ(K_points("Monoclinic, C-centered, mS", 1, 2, 3).Kpoint_path()->variant, "MCLC1");
    // As sin(90) = 1, the boundary a = b sin(alpha) becomes a = b.
    EXPECT_EQ(K_points("Monoclinic, C-centered, mS", 2, 2, 3).Kpoint_path()->variant, "MCLC2");
}

TEST(KpointTables, TriclinicReciprocalAnglesAndTheMixedCase) {
    auto a = K_points("Triclinic, primitive, aP", 1, 1, 1, 80, 100, 90).Kpoint_path();
    EXPECT_EQ(a->variant, "TRI1a");
    EXPECT_EQ(a->points.at("L").point, (Coordinates{0.5, 0.5, 0}));
    auto b = K_points("Triclinic, primitive, aP", 1, 1, 1, 100, 100, 100).Kpoint_path();
    // All direct angles of 100 make the reciprocal ones about 77.9, below 90, so this is TRI1b.
    // Its L has the opposite sign in the second coordinate, while the path stays the same by name.
    EXPECT_EQ(b->points.at("L").point, (Coordinates{0.5, -0.5, 0}));
    EXPECT_EQ(a->path, b->path);

    K_points mixed("Triclinic, primitive, aP", 1, 1, 1, 100, 80, 90);
    try {
        mixed.Kpoint_path();
        FAIL() << "the mixed reciprocal angles have no table";
    } catch (const Error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("no triclinic table"), std::string::npos) << m;
        // cos(kalpha) = (cos(beta) cos(gamma) - cos(alpha)) / (sin(beta) sin(gamma)) = 0.1736 /
        // 0.9848 = 0.1763, hence 79.84 degrees. Beta takes the opposite sign and gives 100.16.
        EXPECT_NE(m.find("kalpha = 79.84"), std::string::npos) << m;
        EXPECT_NE(m.find("kbeta = 100.16"), std::string::npos) << m;
        EXPECT_EQ(m.find('\n'), std::string::npos);
    }
}

TEST(KpointTables, RefusedParametersOnlyWhereTheTableReadsThem) {
    // Inputs that must be refused, each with a part of the message. The rows with "no triclinic
    // cell" have angles that are valid one by one but close no cell: 10 + 20 is less than 90, 150
    // + 120 + 100 is more than 360, and 60 + 60 = 120 is flat.
    struct Case {
        const char* label;
        double a, b, c, alpha, beta, gamma;
        const char* message_part;
    } refused[] = {
        {"Tetragonal, body-centered, tI", 0, 1, 1, 90, 90, 90, "lattice parameter a = 0"},
        {"Tetragonal, body-centered, tI", 1, 1, -2, 90, 90, 90, "lattice parameter c = -2"},
        {"Orthorhombic, face-centered, oF", 1, 0, 1, 90, 90, 90, "lattice parameter b = 0"},
        {"Orthorhombic, body-centered, oI", 1, 1, -1, 90, 90, 90, "must be above zero"},
        {"Orthorhombic, C-centered, oS", 1, 1, 0, 90, 90, 90, "lattice parameter c = 0"},
        {"Monoclinic, primitive, mP", 1, 2, 3, 90, 180, 90, "angle beta = 180"},
        {"Monoclinic, C-centered, mS", 1, 2, 3, 90, 90, 0, "angle gamma = 0"},
        {"Monoclinic, C-centered, mS", 1, -2, 3, 90, 80, 90, "lattice parameter b = -2"},
        {"Rhombohedral, primitive, hR", 1, 1, 1, 120, 90, 90, "120 degrees or more"},
        {"Rhombohedral, primitive, hR", 1, 1, 1, 0, 90, 90, "angle alpha = 0"},
        {"Triclinic, primitive, aP", 1, 1, 1, 190, 90, 90, "angle alpha = 190"},
        {"Triclinic, primitive, aP", 1, 1, 1, 10, 20, 90, "no triclinic cell"},
        {"Triclinic, primitive, aP", 1, 1, 1, 150, 120, 100, "no triclinic cell"},
        {"Triclinic, primitive, aP", 1, 1, 1, 60, 60, 120, "no triclinic cell"},
        // Coordinates that are not finite: the lengths whose squares leave the range of
        // doubles are named, or every parameter the lattice reads.
        {"Tetragonal, body-centered, tI", 1e308, 1, 1e308, 90, 90, 90,
         "lattice parameters a = 1e+308 and c = 1e+308 Ang are too large for the points"},
        {"Orthorhombic, body-centered, oI", 1e-170, 1e-170, 1e-170, 90, 90, 90,
         "lattice parameters a = 1e-170, b = 1e-170 and c = 1e-170 Ang are too small"},
        {"Orthorhombic, face-centered, oF", 3e200, 2e200, 1e200, 90, 90, 90,
         "a = 3e+200, b = 2e+200 and c = 1e+200 Ang are too large"},
        {"Monoclinic, primitive, mP", 3, 2, 1, 90, 1e-300, 90,
         "the points of the path are not finite numbers for the lengths a = 3, b = 2 and c = 1 "
         "Ang and the angles alpha = 90, beta = 1e-300 and gamma = 90 deg"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.label) + " " + c.message_part);
        K_points k(c.label, c.a, c.b, c.c, c.alpha, c.beta, c.gamma);
        // Kpoint_path changes its object when it succeeds, so a copy taken before the call is
        // needed to show that a refusal changes nothing.
        const K_points before = k;
        try {
            k.Kpoint_path();
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
        // Nothing was left sorted or moved by the refusal.
        EXPECT_EQ(k.lattice_a, before.lattice_a);
        EXPECT_EQ(k.lattice_b, before.lattice_b);
        EXPECT_EQ(k.lattice_c, before.lattice_c);
        EXPECT_EQ(k.alpha, before.alpha);
    }
    // Parameters a table does not read are never refused.
    EXPECT_TRUE(K_points("Tetragonal, body-centered, tI", 3, -1, 2, 0, 0, 0).Kpoint_path());
    // Only alpha is read for this lattice, so zero or negative lengths and beta = 500 pass. The
    // triclinic table below reads the three angles and no length.
    EXPECT_TRUE(K_points("Rhombohedral, primitive, hR", 0, -1, 0, 60, 500, 0).Kpoint_path());
    EXPECT_TRUE(K_points("Triclinic, primitive, aP", 0, -1, 0, 80, 80, 80).Kpoint_path());
}

TEST(SegmentCounts, CubicPathAndRescalingOverTheTickedSegments) {
    K_points k("Cubic, primitive, cP");
    auto t = k.Kpoint_path();
    // The shortest segment gets the factor, 10, and the others get 10 times their length ratio,
    // cut to a whole number. Gamma-X is 0.5 long; M-Gamma is sqrt(2) times that, giving 14, and
    // Gamma-R sqrt(3) times, giving 17.
    EXPECT_EQ(k.min_distance(t->path, t->points), (List_data{10, 10, 14, 17, 14, 10}));
    // Only M-Gamma, Gamma-R, R-X: the shortest ticked one sets the scale.
    Path some{t->path[2], t->path[3], t->path[4]};
    // Without the segments of length 0.5 the scale is set by M-Gamma at 0.707, so Gamma-R drops
    // from 17 to 10 * 1.2247, cut to 12.
    EXPECT_EQ(k.min_distance(some, t->points), (List_data{10, 12, 10}));
    // An empty path has no shortest segment to divide by and gives an empty list, not an error.
    EXPECT_EQ(k.min_distance({}, t->points), List_data{});
    EXPECT_EQ(k.min_distance({t->path[3]}, t->points), List_data{10});
    k.factor = 3;
    // R-X is sqrt(2) times M-R, so 3 * 1.414 = 4.24 becomes 4. These are the counts of the KPOINTS
    // example in cubic_kpoints_example.hpp.
    EXPECT_EQ(k.min_distance({t->path[4], t->path[5]}, t->points), (List_data{4, 3}));
}

TEST(SegmentCounts, TriclinicStartingValuesGive89) {
    K_points k("Triclinic, primitive, aP");
    auto t = k.Kpoint_path();
    // The counts add up to the 89 in the test's name.
    EXPECT_EQ(k.min_distance(t->path, t->points), (List_data{10, 10, 14, 10, 14, 14, 17}));
}

TEST(SegmentCounts, RefusesSmallFactorsAndDegenerateSegmentsNamingThem) {
    K_points k("Cubic, primitive, cP");
    auto t = k.Kpoint_path();
    // The smallest factor accepted is 2, so 1 is refused along with zero and negative values.
    for (long long f : {1LL, 0LL, -5LL}) {
        k.factor = f;
        EXPECT_THROW(k.min_distance(t->path, t->points), Error) << f;
    }
    k.factor = 2;
    // Shows that counts are cut and not rounded: 2 * 1.414 = 2.83 gives 2, and 2 * 1.732 = 3.46
    // gives 3.
    EXPECT_EQ(k.min_distance(t->path, t->points), (List_data{2, 2, 2, 3, 2, 2}));
    k.factor = 200000;
    // Here even the shortest segment would exceed the limit of 100000 points.
    EXPECT_THROW(k.min_distance(t->path, t->points), Error);

    // Returns the text of the refusal, or "accepted" when there is none, so that a missing refusal
    // fails the search and shows in the output. The table is built outside the try block: an error
    // from Kpoint_path would not be taken for one from min_distance. The parameter is not const
    // because Kpoint_path changes the object.
    auto message = [](K_points& g) {
        auto table = g.Kpoint_path();
        try {
            g.min_distance(table->path, table->points);
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // Right-angle cases where two points of one segment fall together (to rounding).
    K_points rhl("Rhombohedral, primitive, hR", 1, 1, 1, 90);
    // At 90 degrees eta and nu of RHL2 are both 1/2, which puts P on Z at (0.5, -0.5, 0.5).
    EXPECT_NE(message(rhl).find("P --> Z"), std::string::npos) << message(rhl);
    K_points mcl("Monoclinic, primitive, mP");
    // With all angles at 90, eta = nu = 1/2 and H = (0, eta, 1 - nu) falls on C.
    EXPECT_NE(message(mcl).find("H --> C"), std::string::npos) << message(mcl);
    K_points mclc("Monoclinic, C-centered, mS", 1, 2, 3);
    // Here zeta and eta are 1/2, and F moves onto L at (0.5, 0.5, 0.5).
    EXPECT_NE(message(mclc).find("F --> L"), std::string::npos) << message(mclc);

    // An exactly zero-length segment.
    Points pts{
        {"Gamma", {{0, 0, 0}, "\\Gamma"}}, {"X", {{0, 0.5, 0}, "X"}}, {"Y", {{0, 0.5, 0}, "Y"}}};
    K_points z("Cubic, primitive, cP");
    try {
        // The table is made by hand, with X and Y at the same coordinates. Gamma-X is a valid
        // segment, so the message must name the second one.
        z.min_distance({{"Gamma", "X"}, {"X", "Y"}}, pts);
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("X --> Y has length zero"), std::string::npos)
            << e.what();
    }
}

// Too many k-points on a segment: the factor is named, with the largest that fits, while some
// factor of 2 or more fits; otherwise the near-zero shortest segment is named.
TEST(SegmentCounts, TooManyPointsBlameTheFactorOrTheNearZeroSegment) {
    struct Case {
        const char* label;
        double alpha;
        long long factor;
        const char* message_part;  // null: accepted
    } cases[] = {
        // Gamma --> R is sqrt(3) times as long as Gamma --> X: 100000 / sqrt(3) = 57735.03.
        {"Cubic, primitive, cP", 90, 80000,
         "Minimum # of points: 80000 would give segment Gamma --> R, 1.732 times as long as the "
         "shortest segment Gamma --> X, more than 100000 k-points; for these segments it can be "
         "at most 57735"},
        {"Cubic, primitive, cP", 90, 100000, "Minimum # of points: 100000 would give"},
        {"Cubic, primitive, cP", 90, 57736, "it can be at most 57735"},
        {"Cubic, primitive, cP", 90, 57735, nullptr},
        // At 90 degrees P and Z of RHL2 fall together to rounding: no factor fits.
        {"Rhombohedral, primitive, hR", 90, 10,
         "shortest segment P --> Z is nearly of length zero (5.551115123125783e-17)"},
        {"Rhombohedral, primitive, hR", 90, 2, "shortest segment P --> Z is nearly of length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.factor));
        K_points k(c.label, 1, 1, 1, c.alpha, 90, 90, c.factor);
        // Outside the try block, so that an error in building the table is not mistaken for a
        // refusal of the factor.
        auto t = k.Kpoint_path();
        try {
            const List_data counts = k.min_distance(t->path, t->points);
            EXPECT_EQ(c.message_part, nullptr) << "accepted";
            // The largest factor that fits gives 57735 * 1.7320508 = 99999.95, cut to 99999. One
            // more would give 100001.7, above the limit.
            EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), 99999);
        } catch (const Error& e) {
            // An unexpected error in the accepted case must stop here, since the next line would
            // pass a null pointer to find.
            ASSERT_NE(c.message_part, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
    // A segment whose length is not finite, from coordinates too far apart.
    Points far{{"Gamma", {{0, 0, 0}, "\\Gamma"}}, {"A", {{1e200, 1e200, 0}, "A"}}};
    try {
        // The square of 1e200 exceeds the range of doubles, so the length becomes infinite
        // although each coordinate is finite.
        K_points().min_distance({{"Gamma", "A"}}, far);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("segment Gamma --> A has a length that is not a "
                                             "finite number (inf)"),
                  std::string::npos)
            << e.what();
    }
}

TEST(SegmentCounts, EverySegmentWithTheShortestLengthGetsTheFactor) {
    Points pts{{"Gamma", {{0, 0, 0}, "\\Gamma"}},
               {"A", {{0.25, 0, 0}, "A"}},
               {"B", {{0, 0.25, 0}, "B"}},
               {"C", {{0.3, 0.4, 0}, "C"}}};
    K_points k("", 1, 1, 1, 90, 90, 90, 7);
    // Gamma-A and B-Gamma are both 0.25 long and both get the full factor, 7, also when they are
    // not neighbours in the path. Gamma-C is 0.5 long, twice as much, and gets 14.
    EXPECT_EQ(k.min_distance({{"Gamma", "A"}, {"Gamma", "C"}, {"B", "Gamma"}}, pts),
              (List_data{7, 14, 7}));
}

}  // namespace
}  // namespace orvalis
