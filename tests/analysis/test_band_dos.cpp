#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "analysis/band_edge.hpp"
#include "analysis/dos_histogram.hpp"
#include "analysis/dos_smeared.hpp"
#include "analysis/element_dos.hpp"
#include "analysis/projection_weights.hpp"
#include "common/error.hpp"

using namespace orvalis;

namespace {

// A record of one band over the given k-points (or Nb bands of one k-point with `by_band`).
Energy states(const std::vector<double>& energies, const std::vector<double>& occupations = {},
              const std::vector<double>& weights = {}) {
    Energy e;
    const std::size_t n = energies.size();
    e.energy = Array2(1, n);
    e.occ = Array2(1, n);
    e.totDOS = Array2(1, n);
    e.weight.assign(n, 1.0);
    for (std::size_t k = 0; k < n; ++k) {
        e.energy(0, k) = energies[k];
        if (!occupations.empty()) e.occ(0, k) = occupations[k];
        if (!weights.empty()) e.weight[k] = weights[k];
        e.totDOS(0, k) = 1.0;
    }
    return e;
}

// Every state against every window, as the histogram is defined.
std::vector<double> brute_force(const Energy& e, const Array2& v, double minE, double maxE,
                                double Eres) {
    long long n = static_cast<long long>(std::trunc((maxE - minE) / Eres));
    std::vector<double> out(n > 0 ? n : 0, 0.0);
    for (long long i = 0; i < n; ++i) {
        double g = minE + static_cast<double>(i) * Eres + 0.001;
        for (std::size_t j = 0; j < e.nb(); ++j)
            for (std::size_t k = 0; k < e.nk(); ++k)
                if (g - 0.5 * Eres < e.energy(j, k) && e.energy(j, k) < g + 0.5 * Eres)
                    out[i] += v(j, k) * e.weight[k];
    }
    return out;
}

// The smeared DOS as defined, one grid point at a time over every state, with the Gaussian
// written out; `reach` in units of sigma (infinite: the whole Gaussian).
std::vector<double> smeared_all_pairs(const Energy& e, const Array2& v, double minE, double maxE,
                                      double Eres, double sigma, double reach) {
    std::vector<double> out;
    const long long n = static_cast<long long>(std::trunc((maxE - minE) / Eres));
    for (long long i = 0; i < n; ++i) {
        const double g = minE + static_cast<double>(i) * Eres + 0.001;
        double sum = 0;
        for (std::size_t j = 0; j < e.nb(); ++j)
            for (std::size_t k = 0; k < e.nk(); ++k) {
                const double d = g - e.energy(j, k);
                if (std::abs(d) <= reach * sigma)
                    sum += v(j, k) * e.weight[k] * std::exp(-d * d / (2 * sigma * sigma)) /
                           (sigma * std::sqrt(2 * std::numbers::pi));
            }
        out.push_back(sum);
    }
    return out;
}

// `count` states with energies uniform in [lo, hi] and random projections and k-point weights.
Energy random_states(std::mt19937_64& rng, int count, double lo, double hi) {
    std::uniform_real_distribution<double> energy(lo, hi), proj(0.0, 1.0);
    std::vector<double> en, w;
    for (int i = 0; i < count; ++i) {
        en.push_back(energy(rng));
        w.push_back(proj(rng));
    }
    Energy e = states(en, {}, w);
    for (int k = 0; k < count; ++k) e.totDOS(0, static_cast<std::size_t>(k)) = proj(rng);
    return e;
}

double sum_of(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

}  // namespace

TEST(BandGap, OccupationAboveOnePercentIsOccupied) {
    struct Case {
        std::vector<double> energy, occ;
        double vbm, cbm, gap;
    } cases[] = {
        {{-2, -1, 0.5, 1}, {1, 1, 0.005, 0}, -1, 0.5, 1.5},
        {{-2, -1, 0.5}, {1, 0.01, 0.0}, -2, -1, 1},  // exactly 0.01 counts as empty
        {{-2, -1}, {0, 0}, -1000, -2, 998},          // nothing occupied
        {{-2, -1}, {2, 2}, -1, 1000, 1001},          // nothing empty
        {{-2, -1}, {0, 2}, -1, -2, -1},              // an empty state below the highest occupied
    };
    for (const auto& c : cases) {
        BandGap g = get_band_gap(states(c.energy, c.occ));
        EXPECT_EQ(g.vbm, c.vbm);
        EXPECT_EQ(g.cbm, c.cbm);
        EXPECT_EQ(g.gap, c.gap);
    }
}

// Both spin channels together: the VBM is the highest occupied state of either channel, the
// CBM the lowest empty one; each channel keeps its own edges.
TEST(BandGap, OverTheSpinChannelsTogether) {
    const Energy up = states({-1, 1}, {1, 0});
    struct Case {
        std::string name;
        Energy down;
        double vbm, cbm, gap;
    } cases[] = {
        {"spin down holds the VBM", states({-0.5, 1.5}, {1, 0}), -0.5, 1, 1.5},
        {"spin down holds the CBM", states({-2, 0.5}, {1, 0}), -1, 0.5, 1.5},
        {"an empty state of spin down below the VBM of spin up", states({-2, -1.5}, {1, 0}), -1,
         -1.5, -0.5},
    };
    for (const auto& c : cases) {
        const BandGap g = get_band_gap(std::vector<Energy>{up, c.down});
        EXPECT_EQ(g.vbm, c.vbm) << c.name;
        EXPECT_EQ(g.cbm, c.cbm) << c.name;
        EXPECT_EQ(g.gap, c.gap) << c.name;
        EXPECT_EQ(get_band_gap(std::vector<Energy>{c.down, up}).gap, c.gap) << c.name;
    }
    EXPECT_EQ(get_band_gap(up).vbm, -1);
    EXPECT_EQ(get_band_gap(up).cbm, 1);
    EXPECT_EQ(get_band_gap(std::vector<Energy>{up}).gap, 2);
    const BandGap none = get_band_gap(std::vector<Energy>{});
    EXPECT_EQ(none.vbm, -1000);
    EXPECT_EQ(none.cbm, 1000);
}

TEST(ElementDos, SumsIonsPerSpeciesInFileOrder) {
    Energy e;
    e.energy = Array2(2, 1);
    e.DOS_elements = Array3(2, 1, 3);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 3; ++k)
            e.DOS_elements(j, 0, k) = (j + 1) * (k == 0 ? 0.5 : k == 1 ? 0.25 : 0.125);
    element_DOS(e, {2, 1}, "CONTCAR");
    EXPECT_EQ(e.DOS_element_new.n2, 2u);
    EXPECT_EQ(e.DOS_element_new(1, 0, 0), 1.5);
    EXPECT_EQ(e.DOS_element_new(1, 0, 1), 0.25);
    element_DOS(e, {1, 1}, "CONTCAR");  // the third ion is left out
    EXPECT_EQ(e.DOS_element_new(0, 0, 0), 0.5);
    EXPECT_EQ(e.DOS_element_new(0, 0, 1), 0.25);
    e.file = "PROCAR_DOS";
    try {
        element_DOS(e, {2, 2}, "CONTCAR");
        ADD_FAILURE();
    } catch (const Error& err) {
        EXPECT_STREQ(err.what(),
                     "CONTCAR:7: the ion counts add up to 4 ions, but PROCAR_DOS has 3 ions");
    }
}

TEST(DosHistogram, GridOfTheWindow) {
    Energy e = states({0.0});
    DosHistogram h = sum_partial_DOS(e, e.totDOS, -5, 5, 0.05);
    ASSERT_EQ(h.grid.size(), 200u);
    EXPECT_EQ(h.grid.front(), -4.999);
    EXPECT_EQ(h.grid[1], -4.949);
    EXPECT_EQ(h.grid.back(), -5 + 199 * 0.05 + 0.001);
    EXPECT_NEAR(h.grid.back(), 4.951, 1e-12);
    h = sum_partial_DOS(e, e.totDOS, -5, 5, 0.03);
    ASSERT_EQ(h.grid.size(), 333u);
    EXPECT_NEAR(h.grid.back(), 4.961, 1e-12);
    for (auto [lo, hi] : {std::pair{0.0, 0.04}, {0.0, -0.04}, {1.0, 1.0}}) {
        h = sum_partial_DOS(e, e.totDOS, lo, hi, 0.05);
        EXPECT_TRUE(h.grid.empty() && h.values.empty());
    }
}

// A resolution of 0 is named as such; a window with too many bins for its resolution (also
// one so wide that the count overflows) names the window and the resolution.
TEST(DosHistogram, RefusedWindowsNameTheirCause) {
    struct Case {
        double minE, maxE, Eres;
        const char* message;
    } cases[] = {
        {-5, 5, 0,
         "Energy resolution / eV: 0 gives no energy bins; it must be a number other "
         "than 0"},
        {-5, 1e308, 0.05,
         "the energy window from -5 to 1e+308 eV is too wide for the energy resolution 0.05 eV: "
         "it would give more than 10000000 bins; narrow the window or take a coarser resolution"},
        {-1e308, 1e308, 0.05, "the energy window from -1e+308 to 1e+308 eV is too wide"},
        {-5, 5, 1e-9,
         "the energy window from -5 to 5 eV is too wide for the energy resolution "
         "1e-09 eV"},
    };
    Energy e = states({0.0});
    for (const auto& c : cases) {
        try {
            sum_partial_DOS(e, e.totDOS, c.minE, c.maxE, c.Eres);
            ADD_FAILURE() << c.message;
        } catch (const Error& err) {
            EXPECT_EQ(std::string(err.what()).rfind(c.message, 0), 0u) << err.what();
        }
    }
    // A window turned round so far that its width overflows has no bins.
    EXPECT_LT(dos_bin_count(1e308, -1e308, 0.05), 1);
}

TEST(DosHistogram, StateAtZeroFallsInBin100Only) {
    Energy e = states({0.0}, {}, {0.02});
    e.totDOS(0, 0) = 0.5;
    DosHistogram h = sum_partial_DOS(e, e.totDOS, -5, 5, 0.05);
    for (std::size_t i = 0; i < h.values.size(); ++i)
        EXPECT_EQ(h.values[i], i == 100 ? 0.01 : 0.0) << i;
    EXPECT_EQ(h.grid[100], -5 + 100 * 0.05 + 0.001);
}

TEST(DosHistogram, StatesOnAnEdgeAndOutsideTheWindowCountNowhere) {
    const double Eres = 0.05;
    const double g3 = -5 + 3 * Eres + 0.001;
    const double edge = g3 + 0.5 * Eres;  // upper edge of bin 3 as computed
    Energy e = states({edge, -5.0 - 0.5 * Eres + 0.001, -5.03, 4.99, 5.0});
    DosHistogram h = sum_partial_DOS(e, e.totDOS, -5, 5, Eres);
    const auto expected = brute_force(e, e.totDOS, -5, 5, Eres);
    EXPECT_EQ(h.values, expected);
    EXPECT_EQ(h.values[3], 0.0);
    double sum = 0;
    for (double v : h.values) sum += v;
    EXPECT_LE(sum, 1.0);  // -5.03 and the states above 4.976 are outside
    // A state just inside the lowest window (half a bin less 0.001 eV below minE) counts.
    Energy low = states({-5.0235});
    EXPECT_EQ(sum_partial_DOS(low, low.totDOS, -5, 5, Eres).values[0], 1.0);
}

// Locating each state's bin directly gives exactly the sums of the strict windows, also for
// states placed on every computed edge and for uneven resolutions (with -5, 20 and 0.002 the
// rounded edges of neighbouring windows cross, so an edge state counts in both bins).
TEST(DosHistogram, DirectBinsEqualStrictWindows) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> energy(-6.0, 6.0), proj(0.0, 1.0);
    for (auto [minE, maxE, Eres] : {std::tuple{-5.0, 5.0, 0.05},
                                    {-5.0, 5.0, 0.03},
                                    {-3.7, 2.2, 0.013},
                                    {0.1, 0.9, 0.1},
                                    {-20.0, 10.0, 0.7},
                                    {-5.0, 20.0, 0.002}}) {
        std::vector<double> en;
        for (int i = 0; i < 3000; ++i) en.push_back(energy(rng));
        for (int i = 0; i < 200; ++i) {
            const double g = minE + i * Eres + 0.001;
            en.push_back(g - 0.5 * Eres);
            en.push_back(g + 0.5 * Eres);
        }
        std::vector<double> w;
        for (std::size_t i = 0; i < en.size(); ++i) w.push_back(proj(rng));
        Energy e = states(en, {}, w);
        for (std::size_t k = 0; k < en.size(); ++k) e.totDOS(0, k) = proj(rng);
        EXPECT_EQ(sum_partial_DOS(e, e.totDOS, minE, maxE, Eres).values,
                  brute_force(e, e.totDOS, minE, maxE, Eres))
            << minE << " " << maxE << " " << Eres;
    }
}

// A state at 0 with projection 0.5 and k-point weight 0.02, sigma 0.05: a Gaussian of area 0.01
// per eV on the histogram's grid, out to 4.98 sigma (grid point 95 at -0.249) and no further
// (grid point 94 at -0.299 lies 5.98 sigma away).
TEST(SmearedDos, OneStateOnTheHistogramGrid) {
    Energy e = states({0.0}, {}, {0.02});
    e.totDOS(0, 0) = 0.5;
    const DosHistogram h = smeared_partial_DOS(e, e.totDOS, -5, 5, 0.05);
    EXPECT_EQ(h.grid, sum_partial_DOS(e, e.totDOS, -5, 5, 0.05).grid);
    EXPECT_NEAR(h.values[100], 0.07977249998473324, 1e-15);
    EXPECT_NEAR(h.values[95], 3.2855011760901543e-07, 1e-20);
    for (std::size_t i = 0; i < h.values.size(); ++i)  // 104 at 0.201, 105 at 5.02 sigma
        EXPECT_EQ(h.values[i] > 0, i >= 95 && i <= 104) << i;
    const DosHistogram none = smeared_partial_DOS(e, e.totDOS, 1, 1.02, 0.05);
    EXPECT_TRUE(none.grid.empty() && none.values.empty());
}

// Summed over the grid times the step, the smeared DOS gives the histogram's sum of the same
// states, for states more than 5 sigma inside the window.
TEST(SmearedDos, IntegratesToTheHistogramSum) {
    std::mt19937_64 rng(11);
    for (double sigma : {0.05, 0.2})
        for (double Eres : {0.05, 0.03, 0.01}) {
            SCOPED_TRACE("sigma " + std::to_string(sigma) + ", step " + std::to_string(Eres));
            const double minE = -5, maxE = 5;
            Energy e = random_states(rng, 2000, minE + 5 * sigma + 0.05, maxE - 5 * sigma - 0.1);
            const double histogram = sum_of(sum_partial_DOS(e, e.totDOS, minE, maxE, Eres).values);
            const double smeared =
                sum_of(smeared_partial_DOS(e, e.totDOS, minE, maxE, Eres, sigma).values) * Eres;
            EXPECT_NEAR(smeared, histogram, 0.01 * histogram);
        }
}

// The smeared DOS is a function of energy sampled on the grid: at energies that two grid steps
// share, the two give the same values.
TEST(SmearedDos, ValuesDoNotDependOnTheGridStep) {
    std::mt19937_64 rng(12);
    Energy e = random_states(rng, 500, -6, 6);
    for (double sigma : {0.05, 0.2}) {
        const DosHistogram coarse = smeared_partial_DOS(e, e.totDOS, -5, 5, 0.05, sigma);
        const DosHistogram fine = smeared_partial_DOS(e, e.totDOS, -5, 5, 0.01, sigma);
        ASSERT_EQ(fine.grid.size(), 5 * coarse.grid.size());
        const double top = *std::max_element(coarse.values.begin(), coarse.values.end());
        for (std::size_t i = 0; i < coarse.grid.size(); ++i) {
            ASSERT_NEAR(fine.grid[5 * i], coarse.grid[i], 1e-12);
            EXPECT_NEAR(fine.values[5 * i], coarse.values[i], 1e-6 * top) << sigma << " " << i;
        }
    }
}

// Visiting only the grid points within 5 sigma of each state gives the sums of every state
// against every grid point, also for states outside the window, steps wider than sigma and
// steps that are not whole fractions of the window; the cut-off Gaussian tails are below
// exp(-12.5) of a state's peak.
TEST(SmearedDos, NearbyPointsEqualAllPairs) {
    std::mt19937_64 rng(13);
    for (auto [minE, maxE, Eres, sigma] : {std::tuple{-5.0, 5.0, 0.05, 0.05},
                                           {-5.0, 5.0, 0.01, 0.2},
                                           {-3.7, 2.2, 0.013, 0.05},
                                           {-5.0, 5.0, 0.5, 0.02},
                                           {0.1, 0.9, 0.1, 1.0},
                                           {-20.0, 10.0, 0.7, 3.0}}) {
        SCOPED_TRACE(std::to_string(minE) + " " + std::to_string(Eres) + " sigma " +
                     std::to_string(sigma));
        Energy e = random_states(rng, 1500, minE - 10 * sigma, maxE + 10 * sigma);
        const std::vector<double> fast =
            smeared_partial_DOS(e, e.totDOS, minE, maxE, Eres, sigma).values;
        const auto direct = smeared_all_pairs(e, e.totDOS, minE, maxE, Eres, sigma, 5);
        const auto whole = smeared_all_pairs(e, e.totDOS, minE, maxE, Eres, sigma,
                                             std::numeric_limits<double>::infinity());
        double weight = 0;
        for (std::size_t k = 0; k < e.nk(); ++k) weight += e.totDOS(0, k) * e.weight[k];
        const double tails = std::exp(-12.5) * weight / (sigma * std::sqrt(2 * std::numbers::pi));
        ASSERT_EQ(fast.size(), direct.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_NEAR(fast[i], direct[i], 1e-12 * direct[i]) << i;
            EXPECT_NEAR(fast[i], whole[i], tails) << i;
        }
        // One column of an Nb x Nk x X array gives the same as the same numbers as Nb x Nk.
        Array3 columns(1, e.nk(), 2);
        for (std::size_t k = 0; k < e.nk(); ++k) columns(0, k, 1) = e.totDOS(0, k);
        EXPECT_EQ(smeared_partial_DOS(e, columns, 1, minE, maxE, Eres, sigma).values, fast);
    }
}

TEST(SmearedDos, SigmaMustBeFiniteAndAboveZero) {
    Energy e = states({0.0});
    for (double sigma : {0.0, -0.05, std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 1e-320}) {
        try {
            smeared_partial_DOS(e, e.totDOS, -5, 5, 0.05, sigma);
            ADD_FAILURE() << sigma;
        } catch (const Error& err) {
            EXPECT_EQ(std::string(err.what()).rfind("sigma / eV: ", 0), 0u) << err.what();
        }
    }
    EXPECT_NO_THROW(require_dos_sigma(1e-300));
    EXPECT_NO_THROW(require_dos_sigma(1e300));
}

// The automatic top of the DOS axis: 1.1 times the largest value inside the energy window over
// all curves drawn, and 1 where nothing in the window is above zero.
TEST(SmearedDos, AutomaticMaximumOfTheDosAxis) {
    const std::vector<double> grid{-2, -1, 0, 1, 2};
    const std::vector<double> a{0, 0.1, 0.2, 0.3, 9}, b{0, 0.5, 0.1, 0, 0}, zeros(5, 0.0),
        odd{0, std::nan(""), 0.25, std::numeric_limits<double>::infinity(), 0},
        huge{0, 0, 1.7e308, 0, 0};
    struct Case {
        std::vector<const std::vector<double>*> curves;
        double minE, maxE, expected;
    } cases[] = {
        {{&a}, -2, 2, 9 * 1.1},          // the whole window
        {{&a}, -2, 1.5, 0.3 * 1.1},      // a peak outside the window is left out
        {{&a}, -1, 1, 0.3 * 1.1},        // window edges on grid points count
        {{&a, &b}, -2, 1.5, 0.5 * 1.1},  // the largest over all curves
        {{&zeros}, -2, 2, 1},            // nothing above zero
        {{&a}, 3, 4, 1},                 // no grid point in the window
        {{}, -2, 2, 1},                  // no curve
        {{&odd}, -2, 2, 0.25 * 1.1},     // values that are not finite are passed over
        {{&huge}, -2, 2, 1.7e308},       // 1.1 times would overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(auto_dos_maximum(grid, c.curves, c.minE, c.maxE), c.expected)
            << c.minE << " " << c.maxE;
    EXPECT_EQ(auto_dos_maximum({}, {}, -5, 5), 1.0);
    const std::vector<double> short_curve{1, 2};
    EXPECT_THROW(auto_dos_maximum(grid, {&short_curve}, -2, 2), Error);
}

TEST(ProjectionWeights, DividedByTheEuclideanNorm) {
    Array3 p(1, 4, 3);
    double rows[4][3] = {{3, 4, 0}, {1, 1, 1}, {0, 2, 0}, {0, 0, 0}};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) p(0, k, c) = rows[k][c];
    Array3 w = get_contribution(p);
    EXPECT_EQ(w(0, 0, 0), 0.6);
    EXPECT_EQ(w(0, 0, 1), 0.8);
    EXPECT_NEAR(w(0, 1, 2), 0.5774, 1e-4);
    EXPECT_EQ(w(0, 2, 0), 0.0);
    EXPECT_EQ(w(0, 2, 1), 1.0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(w(0, 3, c), 0.0);  // all zero: black, not NaN
}
