/*
 * Scales the projections of each state, one band at one k-point, to unit Euclidean length, so the
 * squares of the weights add up to 1, not the weights themselves.
 */
#include "analysis/projection_weights.hpp"

#include <cmath>

namespace orvalis {

Array3 get_contribution(const Array3& projections) {
    Array3 out(projections.n0, projections.n1, projections.n2);
    const std::size_t x = projections.n2;
    const std::size_t states = projections.n0 * projections.n1;
    for (std::size_t s = 0; s < states; ++s) {
        const double* in = projections.data.data() + s * x;
        double* res = out.data.data() + s * x;
        double squares = 0.0;
        for (std::size_t c = 0; c < x; ++c) squares += in[c] * in[c];
        const double norm = std::sqrt(squares);
        if (norm == 0.0) continue;  // all projections zero: weights stay 0
        // Projections 3 and 4 have norm 5 and become 0.6 and 0.8.
        for (std::size_t c = 0; c < x; ++c) res[c] = in[c] / norm;
    }
    return out;
}

}  // namespace orvalis
