#pragma once
// Reading numbers typed into entry fields or given as command-line options.
// Surrounding blanks are allowed (as typed text often has them); anything else that is not
// part of the number is refused, and so are values that are not finite.
#include <optional>
#include <string>
#include <string_view>

namespace orvalis {

// A real number such as "-5", "0.05", "1e-3", " 2.5 ". nullopt for anything else.
std::optional<double> parse_real(std::string_view text);

// A whole number such as "10", "+7", " 3 ". A text with a decimal point ("10.5", "10.0")
// is not a whole number. nullopt for anything else, also for values beyond 64 bits.
std::optional<long long> parse_whole(std::string_view text);

// Same as above, throwing orvalis::Error naming the field: `what` "min. Energy / eV" gives
// "min. Energy / eV: \"abc\" is not a number".
double require_real(std::string_view text, const std::string& what);
long long require_whole(std::string_view text, const std::string& what);

}  // namespace orvalis
