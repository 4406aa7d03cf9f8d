#pragma once
// Lists in running text, as messages and help texts name several things.
#include <string>
#include <vector>

namespace orvalis {

// "a", "a or b", "a, b or c"; with `last` "and": "a, b and c".
std::string join_words(const std::vector<std::string>& words, const std::string& last = "or");

}  // namespace orvalis
