#pragma once
// Projection weights: per band and k-point, the projections on species or orbital columns
// divided by their Euclidean norm, ready to serve as colour channels.
#include "analysis/energy.hpp"

namespace orvalis {

// Same shape as `projections`. A state whose projections are all zero gets 0 in every
// channel (drawn black) instead of dividing by a zero norm.
Array3 get_contribution(const Array3& projections);

}  // namespace orvalis
