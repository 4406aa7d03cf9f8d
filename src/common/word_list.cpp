/*
 * Joins words with commas and puts `last` before the final one; an empty list gives an empty
 * string.
 */
#include "common/word_list.hpp"

namespace orvalis {

std::string join_words(const std::vector<std::string>& words, const std::string& last) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : i + 1 == words.size() ? " " + last + " " : ", ") + words[i];
    return out;
}

}  // namespace orvalis
