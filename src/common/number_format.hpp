#pragma once
// Text forms of numbers used in the files and exports Orvalis writes.
#include <string>

namespace orvalis {

// The shortest decimal text that reads back as the same double, in the style of the
// exports: positional for magnitudes from 1e-4 up to below 1e16 with ".0" on whole
// values (-4.999, 0.0, 12.5, 4.951000000000001), otherwise mantissa and an exponent of
// at least two digits (1e-05, 2.5e-07, 1e+16). Non-finite values give "nan", "inf", "-inf".
std::string shortest_repr(double value);

// Like shortest_repr, but a whole value in positional form has no ".0": -5, 0.05, 75.
// This is how the entry fields show numbers.
std::string shortest_entry_text(double value);

// Fixed-point text with `decimals` decimals, correctly rounded from the double, with a
// leading minus for negative values (also when they round to zero: "-0.0000").
std::string fixed_decimals(double value, int decimals);

}  // namespace orvalis
