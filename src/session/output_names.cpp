/*
 * Turns calculation folders into distinct names for their outputs, working on the text of the
 * paths alone. Each folder is split into components, the leading run that all of them share is
 * measured, and what follows that run is joined with "_". Each name is then checked against the
 * earlier ones, so a clash throws before the caller receives any name.
 */
#include "session/output_names.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>

#include "common/error.hpp"

namespace orvalis {

namespace fs = std::filesystem;

namespace {

// The folder's components from the root, "." and ".." resolved, without a trailing empty one.
std::vector<std::string> components(const std::string& folder, const fs::path& base) {
    fs::path p(folder.empty() ? "." : folder);
    if (p.is_relative()) p = base / p;
    std::vector<std::string> out;
    for (const auto& part : p.lexically_normal()) {
        const std::string s = part.string();
        if (!s.empty() && s != "/") out.push_back(s);
    }
    return out;
}

}  // namespace

std::vector<std::string> output_names(const std::vector<std::string>& folders,
                                      const std::string& working_directory) {
    std::vector<std::vector<std::string>> parts;
    for (const auto& folder : folders) parts.push_back(components(folder, working_directory));
    // The common parent: the longest run of leading components shared by every folder's parent.
    std::size_t common = std::numeric_limits<std::size_t>::max();
    // One component is held back from each path, so that a folder keeps at least its last one as a
    // name: "/a" beside "/a/b" gives "a" and "a_b". The test for an empty path keeps size() - 1
    // from wrapping round to a huge number.
    for (const auto& p : parts) common = std::min(common, p.empty() ? 0 : p.size() - 1);
    for (std::size_t i = 1; i < parts.size(); ++i)
        for (std::size_t k = 0; k < common; ++k)
            if (parts[i][k] != parts[0][k]) {
                common = k;
                break;
            }
    std::vector<std::string> names;
    std::map<std::string, std::size_t> first_of;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::string name;
        for (std::size_t k = common; k < parts[i].size(); ++k)
            name += (name.empty() ? "" : "_") + parts[i][k];
        if (name.empty())
            throw Error(folders[i], 0,
                        "has no name of its own to give its outputs; name the folder by a path "
                        "below the root");
        // emplace leaves an existing entry alone, so on a clash `at` still holds the index of the
        // earlier folder for the message.
        const auto [at, fresh] = first_of.emplace(name, i);
        if (!fresh)
            throw Error(shown_name(folders[at->second]) + " and " + shown_name(folders[i]) +
                        " would both write their outputs as " + shown_name(name) +
                        "; nothing was written");
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace orvalis
