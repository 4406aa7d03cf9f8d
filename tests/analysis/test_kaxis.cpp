#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "../realdata.hpp"
#include "analysis/contcar.hpp"
#include "analysis/kaxis.hpp"
#include "analysis/procar_reader.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"

using namespace orvalis;

namespace {

// KPOINTS text in the writer's layout: title, count, "Reciprocal", then per segment its point
// lines (the end points labelled) and one blank line. `segments` lists each segment's start
// label, end label and number of points.
struct Segment {
    std::string from, to;
    int points;
};

std::string kpoints_text(const std::vector<Segment>& segments, bool closing_blank = true) {
    int total = 0;
    for (const auto& s : segments) total += s.points;
    std::string out = "Electronic band structure of Cubic, primitive, cP \n" +
                      std::to_string(total) + " \nReciprocal \n";
    for (std::size_t b = 0; b < segments.size(); ++b) {
        const auto& s = segments[b];
        for (int p = 0; p < s.points; ++p) {
            out += "0.2500 0.5000 0.0000     1 ";
            if (p == 0) out += "  " + s.from + " ";
            if (p == s.points - 1) out += "  " + s.to + " ";
            out += "\n";
        }
        if (closing_blank || b + 1 < segments.size()) out += "\n";
    }
    return out;
}

Energy band_record(int nk) {
    Energy e;
    e.file = "PROCAR_band";
    e.energy = Array2(1, nk);
    for (int k = 1; k <= nk; ++k) e.kpts.push_back(k);
    return e;
}

KAxis axis_of(Energy& band, const std::vector<long long>& counts, const std::string& text) {
    return get_distance(band, counts, split_lines(text), "KPOINTS", "POINTS.json");
}

std::string error_of(int nk, const std::vector<long long>& counts, const std::string& text) {
    Energy band = band_record(nk);
    try {
        axis_of(band, counts, text);
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(TickLabel, DollarSignsForLongerLabels) {
    EXPECT_EQ(tick_label("0.0 0.0 0.0     1   \\Gamma "), "$\\Gamma$");
    EXPECT_EQ(tick_label("0.5 0.5 0.0 1 X_1"), "$X_1$");
    EXPECT_EQ(tick_label("0.5 0.5 0.0 1 X"), "X");
    // Characters are counted, not bytes: a one-character label stays bare in any script.
    EXPECT_EQ(tick_label("0.0 0.0 0.0 1 \u0393"), "\u0393");
    EXPECT_EQ(tick_label("0.0 0.0 0.0 1 \u00c5"), "\u00c5");
    EXPECT_EQ(tick_label("0.0 0.0 0.0 1 \u0393\u2032"), "$\u0393\u2032$");
}

// Three segments Gamma-X, X-M, R-X with 3, 3 and 4 points.
TEST(KAxis, ThreeSegmentsOfTheCubicPath) {
    const std::string text = kpoints_text({{"\\Gamma", "X", 3}, {"X", "M", 3}, {"R", "X", 4}});
    ASSERT_EQ(split_lines(text).size(), 16u);
    Energy band = band_record(10);
    KAxis a = axis_of(band, {3, 3, 4}, text);
    EXPECT_EQ(a.ticks, (std::vector<std::string>{"$\\Gamma$", "X", "M$\\mid$ R", "X"}));
    EXPECT_EQ(a.distance, (std::vector<double>{0.0, 0.3, 0.6, 1.0}));
    for (int k = 0; k < 10; ++k) EXPECT_EQ(band.kpts[k], (k + 1) / 10.0);
    EXPECT_EQ(band.kpts[2], a.distance[1]);  // segment ends fall exactly on their ticks
}

TEST(KAxis, SingleSegmentAndJoinOfDifferentLabels) {
    Energy band = band_record(5);
    KAxis a = axis_of(band, {5}, kpoints_text({{"\\Gamma", "L", 5}}));
    EXPECT_EQ(a.ticks, (std::vector<std::string>{"$\\Gamma$", "L"}));
    EXPECT_EQ(a.distance, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(band.kpts, (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0}));

    Energy two = band_record(6);
    a = axis_of(two, {3, 3}, kpoints_text({{"\\Gamma", "L", 3}, {"K", "\\Gamma", 3}}));
    EXPECT_EQ(a.ticks, (std::vector<std::string>{"$\\Gamma$", "L$\\mid$ K", "$\\Gamma$"}));
}

// Without the closing blank line the last label is still that of the last segment's end.
TEST(KAxis, MissingClosingBlankLine) {
    Energy band = band_record(6);
    KAxis a = axis_of(band, {3, 3}, kpoints_text({{"\\Gamma", "X", 3}, {"X", "M", 3}}, false));
    EXPECT_EQ(a.ticks, (std::vector<std::string>{"$\\Gamma$", "X", "M"}));
}

TEST(KAxis, RefusesCountsThatDoNotFitTheFiles) {
    const std::string good = kpoints_text({{"\\Gamma", "X", 3}, {"X", "M", 3}});
    struct Case {
        std::string name;
        int nk;
        std::vector<long long> counts;
        std::string text, message;
    } cases[] = {
        {"empty count list", 6, {}, good, "POINTS.json: holds an empty list"},
        {"counts against the band file",
         6,
         {3, 4},
         good,
         "POINTS.json: the segment counts add up to 7 k-points, but PROCAR_band has 6"},
        {"segment count",
         6,
         {2, 2, 2},
         good,
         "KPOINTS: the number of segments (point blocks separated by blank lines) is 2, but "
         "POINTS.json lists 3 counts"},
        {"segment length",
         6,
         {2, 4},
         good,
         "KPOINTS:4: segment 1 has 3 point lines, but POINTS.json gives 2"},
        {"two blank lines",
         6,
         {3, 3},
         "t\n6\nReciprocal\n0 0 0 1 \\Gamma\n0 1 0 1\n0 2 0 1 X\n\n\n0 2 0 1 X\n1 2 0 1\n2 2 0 1 "
         "M\n\n",
         "KPOINTS:8: expected a point line after the blank line that ends a segment, found a "
         "second blank line"},
        {"no point lines",
         6,
         {3, 3},
         "title\n6\nReciprocal\n\n",
         "KPOINTS:4: expected the first point line"},
    };
    for (const auto& c : cases) {
        const std::string msg = error_of(c.nk, c.counts, c.text);
        EXPECT_EQ(msg.rfind(c.message, 0), 0u)
            << c.name << "\n  got:      " << msg << "\n  expected: " << c.message;
    }
}

namespace {

// The cubic worked example with its true coordinates: Gamma-X, X-M, R-X with 3, 3 and 4 points.
const std::string cubic_three_segments =
    "Electronic band structure of Cubic, primitive, cP \n10 \nReciprocal \n"
    "0.0000 0.0000 0.0000     1   \\Gamma \n0.0000 0.2500 0.0000     1 \n"
    "0.0000 0.5000 0.0000     1   X \n\n"
    "0.0000 0.5000 0.0000     1   X \n0.2500 0.5000 0.0000     1 \n"
    "0.5000 0.5000 0.0000     1   M \n\n"
    "0.5000 0.5000 0.5000     1   R \n0.3333 0.5000 0.3333     1 \n"
    "0.1667 0.5000 0.1667     1 \n0.0000 0.5000 0.0000     1   X \n\n";

const LatticeVectors cubic_lattice{{{{4.123, 0, 0}, {0, 4.123, 0}, {0, 0, 4.123}}}, 1.0};

}  // namespace

// The value form of Orvalis' own k-axis: today's ticks, tick positions and positions exactly,
// the band record left as read, every k-point drawn, a break where the labels differ.
TEST(KAxisValue, CountsAsToday) {
    const Energy band = band_record(10);
    const KAxis a = kaxis_from_points_json({3, 3, 4}, split_lines(cubic_three_segments), band,
                                           "KPOINTS", "POINTS.json");
    EXPECT_EQ(a.ticks, (std::vector<std::string>{"$\\Gamma$", "X", "M$\\mid$ R", "X"}));
    EXPECT_EQ(a.distance, (std::vector<double>{0.0, 0.3, 0.6, 1.0}));
    for (int k = 0; k < 10; ++k) EXPECT_EQ(a.positions[k], (k + 1) / 10.0);
    EXPECT_EQ(a.kpoints, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(a.breaks, (std::vector<std::size_t>{6}));  // R, the first point after M|R
    EXPECT_EQ(a.source, KpathSource::points_json);
    EXPECT_EQ(kpath_source_name(a.source), "POINTS.json");
    EXPECT_EQ(band.kpts.front(), 1.0);  // not rewritten
}

// True distances for Orvalis' own files: Gamma-X and X-M are 1/2, R-X is 1/sqrt 2 (in units of
// 2 pi / a); the repeated X lies at one place, the jump M|R adds nothing.
TEST(KAxisValue, TrueDistanceOfOwnFiles) {
    const Energy band = band_record(10);
    const KAxis a = kaxis_from_points_json({3, 3, 4}, split_lines(cubic_three_segments), band,
                                           "KPOINTS", "POINTS.json", cubic_lattice);
    const double t = 1 + std::sqrt(0.5);
    EXPECT_EQ(a.ticks, (std::vector<std::string>{"$\\Gamma$", "X", "M$\\mid$ R", "X"}));
    ASSERT_EQ(a.distance.size(), 4u);
    EXPECT_EQ(a.distance.front(), 0.0);
    EXPECT_NEAR(a.distance[1], 0.5 / t, 1e-12);
    EXPECT_NEAR(a.distance[2], 1 / t, 1e-12);
    EXPECT_EQ(a.distance.back(), 1.0);
    // R-X through the written points 0.3333 and 0.1667: steps of 0.1667, 0.1666, 0.1667 times
    // sqrt 2, which add up to exactly the straight length.
    const std::vector<double> want{0,
                                   0.25 / t,
                                   0.5 / t,
                                   0.5 / t,
                                   0.75 / t,
                                   1 / t,
                                   1 / t,
                                   (1 + 0.1667 * std::sqrt(2.0)) / t,
                                   (1 + 0.3333 * std::sqrt(2.0)) / t,
                                   1};
    ASSERT_EQ(a.positions.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(a.positions[i], want[i], 1e-12) << i;
    EXPECT_EQ(a.positions.front(), 0.0);
    EXPECT_EQ(a.positions.back(), 1.0);
    EXPECT_EQ(a.breaks, (std::vector<std::size_t>{6}));
    // Ticks at the true places of their points.
    EXPECT_EQ(a.distance[1], a.positions[2]);
    EXPECT_EQ(a.distance[2], a.positions[6]);

    std::string bad = cubic_three_segments;
    bad.replace(bad.find("0.2500 0.5000"), 6, "0,2500");
    try {
        kaxis_from_points_json({3, 3, 4}, split_lines(bad), band, "KPOINTS", "POINTS.json",
                               cubic_lattice);
        FAIL() << "accepted a point line without three coordinates";
    } catch (const Error& e) {
        EXPECT_EQ(e.line(), 9);
    }
}

// The example folder and the MoS2 folder: the folder reader gives today's numbers in counts
// mode, and true distances on request.
TEST(KAxisValue, OwnFoldersThroughTheFolderReader) {
    const std::string cscl = ORVALIS_SOURCE_DIR "/examples/model-CsCl";
    const Energy band = read_procar_file(cscl + "/PROCAR_band").channels[0];
    ASSERT_EQ(band.nk(), 75u);
    const KAxis a = read_kaxis(cscl, band, KaxisSpacing::counts);
    EXPECT_EQ(a.ticks, (std::vector<std::string>{"$\\Gamma$", "X", "M", "$\\Gamma$", "R",
                                                 "X$\\mid$ M", "R"}));
    const std::vector<double> counts{0, 10, 20, 34, 51, 65, 75};
    ASSERT_EQ(a.distance.size(), counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(a.distance[i], counts[i] / 75.0);
    for (std::size_t k = 0; k < 75; ++k) EXPECT_EQ(a.positions[k], (k + 1) / 75.0);
    EXPECT_EQ(a.breaks, (std::vector<std::size_t>{65}));

    // Gamma-X 1/2, X-M 1/2, M-Gamma 1/sqrt 2, Gamma-R sqrt 3 / 2, R-X 1/sqrt 2, M-R 1/2 (the
    // points written with four decimals).
    const KAxis d = read_kaxis(cscl, band, KaxisSpacing::distance);
    const double s2 = std::sqrt(0.5), s3 = std::sqrt(3.0) / 2;
    const double t = 1.5 + 2 * s2 + s3;
    const std::vector<double> ticks{
        0, 0.5 / t, 1 / t, (1 + s2) / t, (1 + s2 + s3) / t, (1 + 2 * s2 + s3) / t, 1};
    ASSERT_EQ(d.distance.size(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(d.distance[i], ticks[i], 1e-4) << i;
    EXPECT_EQ(d.ticks, a.ticks);
    EXPECT_EQ(d.breaks, a.breaks);

    ORVALIS_REQUIRE_REALDATA();
    const std::string mos2 = ORVALIS_REALDATA "/MoS2";
    const Energy mb = read_procar_file(mos2 + "/PROCAR_band").channels[0];
    const KAxis m = read_kaxis(mos2, mb, KaxisSpacing::counts);
    EXPECT_EQ(m.ticks, (std::vector<std::string>{"$\\Gamma$", "M", "K", "$\\Gamma$"}));
    EXPECT_EQ(m.distance, (std::vector<double>{0.0, 20 / 60.0, 40 / 60.0, 1.0}));
    for (std::size_t k = 0; k < 60; ++k) EXPECT_EQ(m.positions[k], (k + 1) / 60.0);
    EXPECT_TRUE(m.breaks.empty());
    // Spaced by distance, the own files agree with the line-mode file of the same run to the
    // four decimals they are written with: Gamma-M-K-Gamma as sqrt 3 : 1 : 2.
    const KAxis md = read_kaxis(mos2, mb, KaxisSpacing::distance);
    const KAxis line = kaxis_from_kpoints(read_kpoints(mos2 + "/KPOINTS.line-mode"), mb,
                                          read_lattice_vectors(mos2 + "/CONTCAR"));
    ASSERT_EQ(md.positions.size(), line.positions.size());
    for (std::size_t k = 0; k < 60; ++k) EXPECT_NEAR(md.positions[k], line.positions[k], 2e-4);
    EXPECT_NEAR(md.distance[1], (std::sqrt(3.0) - 1) / 2, 2e-4);
}
