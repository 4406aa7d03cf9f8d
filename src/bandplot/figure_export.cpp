/*
 * Turns the typed save choices into checked values and writes the figure with them. Saving repeats
 * the range checks on the numbers it is handed and settles the file name before it resizes, lays
 * out and writes. Input that fails a check therefore throws while the figure is still unchanged.
 */
#include "bandplot/figure_export.hpp"

#include <filesystem>

#include "bandplot/plot_settings.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "figure/figure.hpp"
#include "figure/figure_formats.hpp"
#include "figure/render.hpp"

namespace orvalis {

int dpi_from_entry(const std::string& text) {
    long long v = require_whole(text, "dpi");
    // Compared while still a long long, so an entry such as 4294967596 is refused here instead of
    // wrapping to 300 in the cast.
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

namespace {

void check_size(double inches, const char* what) {
    // Negating the in-range test refuses NaN too, since both comparisons are false for it.
    if (!(inches >= min_figure_size && inches <= max_figure_size))
        throw Error(std::string("size: the ") + what + " " + shortest_entry_text(inches) +
                    " must be from " + shortest_entry_text(min_figure_size) + " to " +
                    shortest_entry_text(max_figure_size) + " inches");
}

}  // namespace

FigureSize figure_size_from_entries(const std::string& width, const std::string& height) {
    FigureSize size{require_real(width, "size (width)"), require_real(height, "size (height)")};
    check_size(size.width_in, "width");
    check_size(size.height_in, "height");
    return size;
}

std::string save_figure_file(figure::Figure& fig, const std::string& chosen, int dpi,
                             const figure::FigureFormat* picked, FigureSize size,
                             const figure::OutputProgress* progress) {
    if (chosen.empty()) throw Error("no file name given for the figure");
    if (dpi < min_dpi || dpi > max_dpi)
        throw Error("dpi: " + std::to_string(dpi) + " is outside " + std::to_string(min_dpi) +
                    " to " + std::to_string(max_dpi));
    const std::string name = figure_file_name(chosen, picked);
    std::error_code ec;
    // Tests the finished name: a folder "out" does not block chosen "out", which becomes "out.png"
    // when no type is picked. A failed lookup counts as no folder.
    if (std::filesystem::is_directory(name, ec)) throw Error(name, 0, "is a folder, not a file");
    check_size(size.width_in, "width");
    check_size(size.height_in, "height");
    // The figure keeps this size and layout after the call, so a caller still showing it must set
    // its own again.
    fig.set_size_inches(size.width_in, size.height_in);
    figure::fit_outside_legends(fig, dpi);
    figure::save_figure(fig, name, dpi, progress);
    return name;
}

}  // namespace orvalis
