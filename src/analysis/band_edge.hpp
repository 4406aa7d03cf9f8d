#pragma once
// The valence-band maximum and conduction-band minimum of an Energy record, or of the spin
// channels of one run taken together.
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct BandGap {
    double gap = 0;  // cbm - vbm, eV
    double vbm = 0;  // highest energy of a state with occupation above 0.01; -1000 when none
    double cbm = 0;  // lowest energy of a state with occupation 0.01 or less; 1000 when none
};

// A state counts as occupied when its occupation is strictly above 0.01.
BandGap get_band_gap(const Energy& e);

// The same over every state of every channel: the VBM is the highest occupied state of any
// channel, the CBM the lowest empty state of any channel (the gap is negative when an empty
// state of one channel lies below an occupied state of the other).
BandGap get_band_gap(const std::vector<Energy>& channels);

}  // namespace orvalis
