/*
 * Handles paths as text with "/" between components, and derives the data folder from the running
 * executable's location, once per run.
 */
#include "common/paths.hpp"

#include <filesystem>
#include <system_error>

namespace orvalis {

std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string last_path_component(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.find_last_of('/');
    // A path of one character is returned whole; without the size test "/" would give an empty
    // string.
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

const std::string& installed_data_folder() {
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return std::string();
        // Folds ".." by text alone, so the folder need not exist.
        return (exe.parent_path() / ORVALIS_DATA_FROM_BINDIR).lexically_normal().string();
    }();
    return folder;
}

}  // namespace orvalis
