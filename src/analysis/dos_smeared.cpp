#include "analysis/dos_smeared.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "common/error.hpp"
#include "common/number_format.hpp"

namespace orvalis {

namespace {

double gaussian_height(double sigma) { return 1.0 / (sigma * std::sqrt(2.0 * std::numbers::pi)); }

template <class Value>
DosHistogram smeared(const Energy& e, Value value, double minE, double maxE, double Eres,
                     double sigma) {
    require_dos_sigma(sigma);
    DosHistogram h;
    h.grid = dos_energy_grid(minE, maxE, Eres);
    if (h.grid.empty()) return h;
    h.values.assign(h.grid.size(), 0.0);

    const double height = gaussian_height(sigma);
    const double reach = dos_smearing_reach * sigma;
    const double inv_two_var = 1.0 / (2.0 * sigma * sigma);
    const double last = static_cast<double>(h.grid.size() - 1);
    for (std::size_t j = 0; j < e.nb(); ++j)
        for (std::size_t k = 0; k < e.nk(); ++k) {
            const double w = value(j, k) * e.weight[k];
            if (w == 0) continue;  // adds nothing anywhere
            const double en = e.energy(j, k);
            // The grid points within reach, estimated from the energy and widened by one on
            // each side, since the points are rounded one by one; taken in real numbers first,
            // so far-off energies stay in range. The points run in order, so those within
            // reach are one run of indices: the estimate is extended while its neighbours are
            // within reach too, and the exact distance test decides for each point.
            const double a = (en - reach - minE - 0.001) / Eres;
            const double b = (en + reach - minE - 0.001) / Eres;
            const double from = std::floor(std::min(a, b)) - 1.0;
            const double to = std::ceil(std::max(a, b)) + 1.0;
            if (!(to >= 0.0 && from <= last)) continue;  // outside the grid, or not a number
            auto i0 = static_cast<std::size_t>(std::max(from, 0.0));
            auto i1 = static_cast<std::size_t>(std::min(to, last));
            while (i0 > 0 && std::abs(h.grid[i0 - 1] - en) <= reach) --i0;
            while (i1 + 1 < h.grid.size() && std::abs(h.grid[i1 + 1] - en) <= reach) ++i1;
            const double scaled = w * height;
            for (std::size_t i = i0; i <= i1; ++i) {
                const double d = h.grid[i] - en;
                if (std::abs(d) <= reach) h.values[i] += scaled * std::exp(-(d * d) * inv_two_var);
            }
        }
    return h;
}

}  // namespace

void require_dos_sigma(double sigma) {
    if (!(std::isfinite(sigma) && sigma > 0))
        throw Error("sigma / eV: " + shortest_entry_text(sigma) +
                    " must be a finite number above 0 (the width of the Gaussian of each state)");
    if (!std::isfinite(gaussian_height(sigma)))
        throw Error("sigma / eV: " + shortest_entry_text(sigma) +
                    " is too small for a Gaussian of finite height");
}

DosHistogram smeared_partial_DOS(const Energy& e, const Array2& values, double minE, double maxE,
                                 double Eres, double sigma) {
    return smeared(
        e, [&](std::size_t j, std::size_t k) { return values(j, k); }, minE, maxE, Eres, sigma);
}

DosHistogram smeared_partial_DOS(const Energy& e, const Array3& values, std::size_t column,
                                 double minE, double maxE, double Eres, double sigma) {
    return smeared(
        e, [&](std::size_t j, std::size_t k) { return values(j, k, column); }, minE, maxE, Eres,
        sigma);
}

double auto_dos_maximum(const std::vector<double>& grid,
                        const std::vector<const std::vector<double>*>& curves, double minE,
                        double maxE) {
    double top = 0;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const std::vector<double>& values = *curves[c];
        if (values.size() != grid.size())
            throw Error("DOS curve " + std::to_string(c + 1) + " has " +
                        std::to_string(values.size()) + " values for an energy grid of " +
                        std::to_string(grid.size()) + " points");
        for (std::size_t i = 0; i < grid.size(); ++i)
            if (grid[i] >= minE && grid[i] <= maxE && std::isfinite(values[i]))
                top = std::max(top, values[i]);
    }
    if (!(top > 0)) return 1.0;
    const double scaled = top * 1.1;
    return std::isfinite(scaled) ? scaled : top;
}

}  // namespace orvalis
