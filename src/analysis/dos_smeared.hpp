#pragma once
// Density of states smeared with a Gaussian per state, in states per eV, and the automatic upper
// end of the DOS axis.
#include <cstddef>
#include <vector>

#include "analysis/dos_histogram.hpp"
#include "analysis/energy.hpp"

namespace orvalis {

// The Gaussian width, eV, when none is chosen.
inline constexpr double default_dos_sigma = 0.05;

// A state contributes to the grid points no farther than this many sigma from its energy; the
// Gaussian there has fallen to exp(-12.5), 3.7e-6 of its peak, and the part left out holds
// 5.7e-7 of the state's weight.
inline constexpr double dos_smearing_reach = 5.0;

// Throws orvalis::Error naming "sigma" unless sigma is a finite number above 0 whose
// Gaussian height 1 / (sigma * sqrt(2 pi)) is finite too.
void require_dos_sigma(double sigma);

// The smeared DOS of the window on the grid of sum_partial_DOS for the same window
// (dos_energy_grid): value i is the sum, over every band j and k-point k whose energy e lies
// within dos_smearing_reach * sigma of grid(i), of
//     values[j][k] * weight[k] * exp(-(grid(i) - e)^2 / (2 sigma^2)) / (sigma * sqrt(2 pi)),
// in states per eV per cell (the histogram's quantity divided by energy). Summed over the grid
// times Eres it gives the histogram's sum for the states well inside the window. Each state
// visits only the grid points within reach, so the cost is states x (2 * reach * sigma / Eres),
// not states x grid points. Throws orvalis::Error for a sigma refused by require_dos_sigma and
// for a window refused by dos_bin_count; a window giving no points returns two empty arrays.
DosHistogram smeared_partial_DOS(const Energy& e, const Array2& values, double minE, double maxE,
                                 double Eres, double sigma = default_dos_sigma);

// The same over column `column` of an Nb x Nk x X array (a species of DOS_element_new or an
// orbital column of DOS_orbitals).
DosHistogram smeared_partial_DOS(const Energy& e, const Array3& values, std::size_t column,
                                 double minE, double maxE, double Eres,
                                 double sigma = default_dos_sigma);

// The automatic upper end of the DOS axis: 1.1 times the largest value, over all `curves`, at
// the grid points from minE to maxE (both included). Each curve holds one value per grid point;
// a curve of another length is refused with orvalis::Error. Values that are not finite are
// passed over. When no value in the window is above 0 (all zero, an empty grid, or no grid
// point in the window) the result is 1, so the axis still has a height; when 1.1 times the
// largest value overflows, the largest value itself.
double auto_dos_maximum(const std::vector<double>& grid,
                        const std::vector<const std::vector<double>*>& curves, double minE,
                        double maxE);

}  // namespace orvalis
