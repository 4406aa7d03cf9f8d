/*
 * Rebuilds the list of recent folders as a new vector, comparing folders as plain text once
 * trailing slashes are gone.
 */
#include "session/recent_folders.hpp"

namespace orvalis {

namespace {

// A lone "/" is kept, so the root does not become an empty entry.
std::string without_trailing_slash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

std::vector<std::string> add_recent_folder(const std::vector<std::string>& recent,
                                           const std::string& folder, std::size_t keep) {
    std::vector<std::string> out;
    const std::string first = without_trailing_slash(folder);
    if (!first.empty()) out.push_back(first);
    for (const std::string& entry : recent) {
        if (out.size() >= keep) break;
        const std::string e = without_trailing_slash(entry);
        if (e.empty() || e == first) continue;
        bool seen = false;
        // Catches repeats within the old list itself, such as "a/b/" after "a/b".
        for (const std::string& o : out) seen = seen || o == e;
        if (!seen) out.push_back(e);
    }
    // Needed when `keep` is 0, as `first` goes in before the size is tested.
    if (out.size() > keep) out.resize(keep);
    return out;
}

}  // namespace orvalis
