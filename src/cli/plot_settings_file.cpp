#include "cli/plot_settings_file.hpp"

#include <filesystem>
#include <iostream>

namespace orvalis::cli {

PlotSettings plot_settings_of_working_directory() {
    const char* name = "~default.json";
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return builtin_settings().settings;
    StoredSettings stored = read_defaults_file(name);
    // As at the start of the desktop program: a stored font or scheme that is none of the
    // options leaves that setting empty; wrong or missing keys fall back to built-in values.
    if (!stored.use_font) stored.settings.font.clear();
    if (!stored.use_color_2plot) stored.settings.color_2plot.clear();
    if (!stored.problem.empty()) std::cerr << "warning: " << stored.problem << "\n";
    return stored.settings;
}

}  // namespace orvalis::cli
