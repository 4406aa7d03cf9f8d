/*
 * Finds band edges by scanning every state once, with widen moving two running edges that carry
 * over from channel to channel.
 */
#include "analysis/band_edge.hpp"

namespace orvalis {

namespace {

void widen(const Energy& e, BandGap& g) {
    for (std::size_t j = 0; j < e.nb(); ++j)
        for (std::size_t k = 0; k < e.nk(); ++k) {
            const double en = e.energy(j, k);
            if (e.occ(j, k) > 0.01) {
                if (en > g.vbm) g.vbm = en;
            } else if (en < g.cbm) {
                g.cbm = en;
            }
        }
}

}  // namespace

BandGap get_band_gap(const Energy& e) {
    BandGap g;
    // Start values beyond which no edge moves: with no occupied state and the lowest empty one at
    // 2, the gap comes out as 1002.
    g.vbm = -1000.0;
    g.cbm = 1000.0;
    widen(e, g);
    g.gap = g.cbm - g.vbm;
    return g;
}

BandGap get_band_gap(const std::vector<Energy>& channels) {
    BandGap g;
    g.vbm = -1000.0;
    g.cbm = 1000.0;
    for (const Energy& e : channels) widen(e, g);
    g.gap = g.cbm - g.vbm;
    return g;
}

}  // namespace orvalis
