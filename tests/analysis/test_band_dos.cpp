#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/band_edge.hpp"
#include "analysis/dos_histogram.hpp"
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
    EXPECT_THROW(sum_partial_DOS(e, e.totDOS, -5, 5, 0.0), Error);
    EXPECT_THROW(sum_partial_DOS(e, e.totDOS, -5, 5, 1e-9), Error);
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
