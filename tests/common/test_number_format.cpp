/*
 * Checks how doubles are turned into text and how text is read back as numbers. The random round
 * trip joins the two sides: what shortest_repr writes, parse_real must read as the same value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/number_format.hpp"
#include "common/number_parse.hpp"

using namespace orvalis;

// The cases pin where the exponent form begins: 0.0001 is still written out but 1e-05 is not, and
// 9999999999999998.0 is but 1e16 is not.
TEST(ShortestRepr, MatchesTheExportStyle) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {-4.999, "-4.999"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.3, "0.3"},
        {12.5, "12.5"},
        {16.0, "16.0"},
        {8.5, "8.5"},
        {0.18, "0.18"},
        {1e-05, "1e-05"},
        {2.5e-07, "2.5e-07"},
        {1e16, "1e+16"},
        {0.0001, "0.0001"},
        {9999999999999998.0, "9999999999999998.0"},
        {1.5e300, "1.5e+300"},
        {-1e-100, "-1e-100"},
        {-5 + 199 * 0.05 + 0.001, "4.951000000000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortest_repr(c.v), c.text) << c.text;
}

TEST(ShortestRepr, RoundTripsRandomDoubles) {
    // A fixed seed gives the same values in each run; it must not be 0, from which the shifts and
    // xors below never get away.
    unsigned long long x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        double v;
        std::memcpy(&v, &x, sizeof v);
        // Random bits also form infinities and NaNs, which parse_real refuses.
        if (!std::isfinite(v)) continue;
        auto back = parse_real(shortest_repr(v));
        ASSERT_TRUE(back.has_value()) << shortest_repr(v);
        EXPECT_EQ(*back, v);
    }
}

TEST(EntryText, ShowsWholeNumbersWithoutPoint) {
    EXPECT_EQ(shortest_entry_text(-5), "-5");
    EXPECT_EQ(shortest_entry_text(0.05), "0.05");
    EXPECT_EQ(shortest_entry_text(75), "75");
}

TEST(FixedDecimals, RoundsCorrectlyAndKeepsNegativeZero) {
    EXPECT_EQ(fixed_decimals(0.5, 4), "0.5000");
    EXPECT_EQ(fixed_decimals(1.0 / 3.0, 4), "0.3333");
    EXPECT_EQ(fixed_decimals(1.0 / 6.0, 4), "0.1667");
    EXPECT_EQ(fixed_decimals(-0.00001, 4), "-0.0000");
    EXPECT_EQ(fixed_decimals(-0.25, 4), "-0.2500");
    EXPECT_EQ(fixed_decimals(0.00005, 4), "0.0001");  // 0.00005 is slightly above the half
    EXPECT_EQ(fixed_decimals(12.0, 4), "12.0000");
}

TEST(ParseNumbers, AcceptsNumbersAndRefusesTheRest) {
    EXPECT_EQ(parse_real(" 5"), 5.0);
    EXPECT_EQ(parse_real("-0.05"), -0.05);
    EXPECT_EQ(parse_real("+1e3"), 1000.0);
    for (const char* bad : {"", " ", "abc", "5x", "nan", "inf", "1,5", "++1", "--1"})
        EXPECT_FALSE(parse_real(bad).has_value()) << bad;
    // Whole numbers may have a sign and blanks around them, but 10.0 is refused despite its whole
    // value, and so are twenty nines, which exceed 64 bits.
    EXPECT_EQ(parse_whole("10"), 10);
    EXPECT_EQ(parse_whole(" +7 "), 7);
    for (const char* bad : {"10.5", "10.0", "", "1e3", "x", "99999999999999999999"})
        EXPECT_FALSE(parse_whole(bad).has_value()) << bad;
}
