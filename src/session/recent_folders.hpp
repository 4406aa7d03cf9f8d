#pragma once
// The list behind File > Open Recent: the calculation folders opened last, newest first, each
// once. The desktop program keeps it in the user's configuration; this is only the list's rule.
#include <cstddef>
#include <string>
#include <vector>

namespace orvalis {

// How many folders Open Recent offers.
inline constexpr std::size_t recent_folders_kept = 8;

// `folder` put first (a trailing "/" dropped, so "a/b/" and "a/b" are one folder), any earlier
// mention of it removed, empty entries dropped, at most `keep` entries.
std::vector<std::string> add_recent_folder(const std::vector<std::string>& recent,
                                           const std::string& folder,
                                           std::size_t keep = recent_folders_kept);

}  // namespace orvalis
