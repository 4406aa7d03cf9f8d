#include "bandplot/figure_export.hpp"

#include <filesystem>

#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "figure/figure.hpp"
#include "figure/figure_formats.hpp"
#include "figure/render.hpp"

namespace orvalis {

int dpi_from_entry(const std::string& text) {
    long long v = require_whole(text, "dpi");
    if (v < min_dpi || v > max_dpi)
        throw Error("dpi: " + std::to_string(v) + " is outside " + std::to_string(min_dpi) +
                    " to " + std::to_string(max_dpi));
    return static_cast<int>(v);
}

std::string figure_file_name(const std::string& chosen, const figure::FigureFormat* picked) {
    if (figure::figure_format_of(chosen)) return chosen;
    if (!picked) picked = &figure::figure_format(figure::FileFormat::png);
    return chosen + std::string(picked->extension);
}

std::string save_figure_file(figure::Figure& fig, const std::string& chosen, int dpi,
                             const figure::FigureFormat* picked,
                             const figure::OutputProgress* progress) {
    if (chosen.empty()) throw Error("no file name given for the figure");
    if (dpi < min_dpi || dpi > max_dpi)
        throw Error("dpi: " + std::to_string(dpi) + " is outside " + std::to_string(min_dpi) +
                    " to " + std::to_string(max_dpi));
    const std::string name = figure_file_name(chosen, picked);
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) throw Error(name, 0, "is a folder, not a file");
    fig.set_size_inches(saved_figure_width_in, saved_figure_height_in);
    figure::save_figure(fig, name, dpi, progress);
    return name;
}

}  // namespace orvalis
