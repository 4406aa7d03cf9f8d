#pragma once
// The valence-band maximum and conduction-band minimum of an Energy record.
#include "analysis/energy.hpp"

namespace orvalis {

struct BandGap {
    double gap = 0;  // cbm - vbm, eV
    double vbm = 0;  // highest energy of a state with occupation above 0.01; -1000 when none
    double cbm = 0;  // lowest energy of a state with occupation 0.01 or less; 1000 when none
};

// A state counts as occupied when its occupation is strictly above 0.01.
BandGap get_band_gap(const Energy& e);

}  // namespace orvalis
