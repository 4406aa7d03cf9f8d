#pragma once
// Reading EIGENVAL, VASP's file of the band energies at every k-point: plain bands, without
// projections.
#include <string>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct Eigenval {
    // One record per spin channel (1, or 2 for ISPIN = 2: up, then down), as the PROCAR reader
    // gives them, without projections: `kpts` 1 to Nk, `coord`, `weight`, `energy`, `occ`;
    // no ions or orbital columns (`DOS_elements` and `DOS_orbitals` of Nb x Nk x 0) and
    // `totDOS` 1 for every state, which then counts whole.
    std::vector<Energy> channels;
    // Whether the file gives occupations (VASP 5.4 and later); older files give none, and
    // `occ` is then 0 everywhere.
    bool occupations = false;
    double electrons = 0;  // NELECT, line 6
    int ions = 0;          // line 1
};

// Reads the file at `path` (inflated as it is read when the name ends in ".gz"). Line 1 gives
// the ions and ISPIN (its fourth number), line 6 the electrons, k-points and bands; then every
// k-point has a blank line, its line "kx ky kz weight" and one line per band: the band number,
// its energy (ISPIN = 2: up and down) and, when the file gives them, its occupation (up and
// down). Every line and number is checked; a file that ends before its last band (a run that
// stopped, a cut file) or holds more than the header announces is refused:
// orvalis::Error(path, line, "expected ..., found ...").
Eigenval read_eigenval(const std::string& path);

}  // namespace orvalis
