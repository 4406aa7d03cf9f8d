#include "analysis/dos_histogram.hpp"

#include <cmath>

#include "common/error.hpp"
#include "common/number_format.hpp"

namespace orvalis {

long long dos_bin_count(double minE, double maxE, double Eres) {
    const double q = (maxE - minE) / Eres;
    if (Eres == 0 || std::isnan(q))
        throw Error("Energy resolution / eV: " + shortest_entry_text(Eres) +
                    " gives no energy bins; it must be a number other than 0");
    const double n = std::trunc(q);
    // Too many bins (also a window so wide that the quotient overflows): the window and the
    // resolution do not fit together, and both are named.
    if (n > static_cast<double>(max_dos_bins))
        throw Error("the energy window from " + shortest_entry_text(minE) + " to " +
                    shortest_entry_text(maxE) + " eV is too wide for the energy resolution " +
                    shortest_entry_text(Eres) + " eV: it would give more than " +
                    std::to_string(max_dos_bins) +
                    " bins; narrow the window or take a coarser resolution");
    // A window whose maximum lies far below its minimum gives no bins; its count is kept
    // within the range of the result type.
    if (n < -static_cast<double>(max_dos_bins)) return -max_dos_bins;
    return static_cast<long long>(n);
}

std::vector<double> dos_energy_grid(double minE, double maxE, double Eres) {
    const long long n = dos_bin_count(minE, maxE, Eres);
    std::vector<double> grid(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = minE + static_cast<double>(i) * Eres + 0.001;
    return grid;
}

namespace {

template <class Value>
DosHistogram histogram(const Energy& e, Value value, double minE, double maxE, double Eres) {
    DosHistogram h;
    h.grid = dos_energy_grid(minE, maxE, Eres);
    if (h.grid.empty()) return h;
    const auto n = static_cast<long long>(h.grid.size());
    h.values.assign(h.grid.size(), 0.0);
    std::vector<double> lo(h.grid.size()), hi(h.grid.size());
    for (std::size_t i = 0; i < h.grid.size(); ++i) {
        lo[i] = h.grid[i] - 0.5 * Eres;
        hi[i] = h.grid[i] + 0.5 * Eres;
    }
    const double last = static_cast<double>(n - 1);
    for (std::size_t j = 0; j < e.nb(); ++j)
        for (std::size_t k = 0; k < e.nk(); ++k) {
            const double en = e.energy(j, k);
            // Nearest centre; its neighbours are tested too, since the windows' edges are
            // rounded separately and a state near an edge may belong to either (or neither).
            const double x = std::floor((en - minE - 0.001) / Eres + 0.5);
            if (!(x >= -2.0 && x <= last + 2.0)) continue;
            const long long c = static_cast<long long>(x);
            for (long long i = c - 1; i <= c + 1; ++i) {
                if (i < 0 || i >= n) continue;
                const auto u = static_cast<std::size_t>(i);
                if (lo[u] < en && en < hi[u]) h.values[u] += value(j, k) * e.weight[k];
            }
        }
    return h;
}

}  // namespace

DosHistogram sum_partial_DOS(const Energy& e, const Array2& values, double minE, double maxE,
                             double Eres) {
    return histogram(
        e, [&](std::size_t j, std::size_t k) { return values(j, k); }, minE, maxE, Eres);
}

DosHistogram sum_partial_DOS(const Energy& e, const Array3& values, std::size_t column, double minE,
                             double maxE, double Eres) {
    return histogram(
        e, [&](std::size_t j, std::size_t k) { return values(j, k, column); }, minE, maxE, Eres);
}

}  // namespace orvalis
