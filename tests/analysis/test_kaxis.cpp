#include <gtest/gtest.h>

#include "analysis/kaxis.hpp"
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
