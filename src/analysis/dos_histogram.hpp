#pragma once
// Density of states as a histogram over an energy window: per bin, the sum of projection
// times k-point weight over the states strictly inside the bin.
#include <cstddef>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct DosHistogram {
    std::vector<double> grid;    // bin centres, eV
    std::vector<double> values;  // not divided by the bin width
};

// The largest number of bins a window may give; more is refused as a typing slip.
inline constexpr long long max_dos_bins = 10'000'000;

// The number of bins of the window: the whole part of (maxE - minE) / Eres, truncated towards
// zero (so it may be 0 or negative). Throws orvalis::Error for Eres of 0 (naming the
// resolution) and for a count above max_dos_bins, also one too large to represent (naming
// the window as too wide for the resolution).
long long dos_bin_count(double minE, double maxE, double Eres);

// The energy grid of the window: n = dos_bin_count(minE, maxE, Eres) points, point i at
// minE + i * Eres + 0.001 (eV) computed in that order; empty when n <= 0. Every DOS of one
// window, histogram or smeared, is given on this grid.
std::vector<double> dos_energy_grid(double minE, double maxE, double Eres);

// Bin i has its centre at minE + i * Eres + 0.001 and counts the states whose energy lies
// strictly between centre - Eres / 2 and centre + Eres / 2, each window edge computed from its
// own centre; a state on an edge falls in neither bin. The bins are found directly from each
// state's energy, giving the same sums as testing every state against every window. `values`
// is the Nb x Nk array summed (the record's totDOS, or one column by the overloads below).
// A window giving no bins (n <= 0) returns two empty arrays.
DosHistogram sum_partial_DOS(const Energy& e, const Array2& values, double minE, double maxE,
                             double Eres);

// The same over column `column` of an Nb x Nk x X array (a species of DOS_element_new or an
// orbital column of DOS_orbitals).
DosHistogram sum_partial_DOS(const Energy& e, const Array3& values, std::size_t column, double minE,
                             double maxE, double Eres);

}  // namespace orvalis
