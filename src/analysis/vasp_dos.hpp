#pragma once
// The density of states as VASP computes it itself (the <dos> block of vasprun.xml, or DOSCAR):
// on VASP's own energy grid, the total and, when the run wrote them, the partial densities of
// every ion and orbital column, for each spin channel.
#include <optional>
#include <string>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct VaspDos {
    std::string file;              // path, for messages
    std::optional<double> efermi;  // eV, when the file gives it
    std::vector<double> energy;    // the energy grid (NEDOS points), eV
    // Per spin channel (1, or 2 for ISPIN = 2, up then down; a non-collinear run gives the total
    // only): states per eV at each grid point, and their integral up to it.
    std::vector<std::vector<double>> total;
    std::vector<std::vector<double>> integrated;
    // The orbital columns of the partial densities ("s", "py", ... or "s", "p", "d"); empty when
    // the file holds no partial densities.
    std::vector<std::string> orbital_names;
    // Per spin channel: ions x 1 x grid points x orbital columns, states per eV (for a
    // non-collinear run the total, not the magnetisation components); the row of a "state" is
    // one ion's densities. vasprun.xml's four decimals are held packed.
    std::vector<Projections> partial;
    bool noncollinear = false;

    std::size_t spins() const { return total.size(); }
    std::size_t points() const { return energy.size(); }
    std::size_t ions() const { return partial.empty() ? 0 : partial.front().n0; }
};

}  // namespace orvalis
