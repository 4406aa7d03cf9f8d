#include "session/working_directory.hpp"

#include <filesystem>

namespace orvalis {

StoredSettings working_directory_settings() {
    std::error_code ec;
    // The name is looked for in the listing: a dangling link of that name still counts as there
    // and gives its problem message, as any unreadable defaults file does.
    if (!std::filesystem::exists(std::filesystem::symlink_status(defaults_file_name, ec)))
        return builtin_settings();
    return read_defaults_file(defaults_file_name);
}

PlotSettings settings_at_start(const StoredSettings& stored) {
    PlotSettings s = stored.settings;
    if (!stored.use_font) s.font.clear();
    if (!stored.use_color_2plot) s.color_2plot.clear();
    return s;
}

}  // namespace orvalis
