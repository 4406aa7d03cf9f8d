#pragma once
// Reading DOSCAR, the density of states VASP computes itself: the total (with its integral) and,
// when the run asked for them (LORBIT), the partial densities of every ion.
#include <optional>
#include <string>

#include "analysis/vasp_dos.hpp"

namespace orvalis {

struct DoscarOptions {
    // Whether the run is non-collinear, when the caller knows it (from vasprun.xml, PROCAR or
    // OUTCAR). DOSCAR does not say: a non-collinear run writes the total DOS as one spin channel
    // and four columns (total, mx, my, mz) per orbital in the per-ion blocks. Only 16 columns
    // per ion can be both (s p d f of a non-collinear run, or the 16 lm columns with f of a
    // collinear one); unknown, they are taken as the lm columns.
    std::optional<bool> noncollinear;
};

// Reads the file at `path` (inflated as it is read when the name ends in ".gz"):
// - line 1: the ions (four whole numbers); line 6: EMAX, EMIN, NEDOS, the Fermi energy and a
//   weight; lines 2 to 5 are skipped;
// - the total block: NEDOS rows of the energy, the DOS and its integral (ISPIN = 1 and
//   non-collinear runs), or the energy, the DOS up and down and their integrals (ISPIN = 2);
// - then one block per ion, or none: line 6 again and NEDOS rows of the energy and the orbital
//   columns: 3 (s p d), 4 (s p d f), 9 (lm) or 16 (lm with f) per spin channel, up and down side
//   by side for ISPIN = 2, and four components per orbital for a non-collinear run (the total
//   is kept).
// Every line and number is checked, and a file that ends inside a block (a run that stopped, a
// cut file) is refused: orvalis::Error(path, line, "expected ..., found ...").
VaspDos read_doscar(const std::string& path, const DoscarOptions& options = {});

}  // namespace orvalis
