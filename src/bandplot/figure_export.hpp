#pragma once
// Saving the figure of a Load: 12 by 8 inches unless another size is chosen, at the dpi typed
// in the main window, in the format the file name's extension names.
#include <string>

namespace orvalis {
namespace figure {
class Figure;
struct FigureFormat;
struct OutputProgress;
}  // namespace figure

// Size of saved figures, whatever the settings say for the screen.
inline constexpr double saved_figure_width_in = 12;
inline constexpr double saved_figure_height_in = 8;
inline constexpr long long min_dpi = 10;
inline constexpr long long max_dpi = 2400;

// The dpi entry's text as a whole number from 10 to 2400; otherwise orvalis::Error naming
// the entry ("dpi: \"300.5\" is not a whole number").
int dpi_from_entry(const std::string& text);

// The name the figure is written under: `chosen` itself when its extension names one of the
// figure formats (figure/figure_formats.hpp: .png, .pdf, .eps, .svg, any case); otherwise
// `chosen` with the extension of the file type picked in the chooser (`picked`), or ".png"
// when none was picked (the list left at "all files", or a name given on the command line).
std::string figure_file_name(const std::string& chosen,
                             const figure::FigureFormat* picked = nullptr);

// The size a figure is saved at, in inches.
struct FigureSize {
    double width_in = saved_figure_width_in;
    double height_in = saved_figure_height_in;
};

// The size typed for a saved figure ("--size W H"): both numbers from min_figure_size to
// max_figure_size inches (plot_settings.hpp); otherwise orvalis::Error naming the size.
FigureSize figure_size_from_entries(const std::string& width, const std::string& height);

// Sets `fig` to `size` (12 x 8 inches unless chosen), lays it out again for its legends
// (figure::fit_outside_legends) and writes it to figure_file_name(chosen, picked) at `dpi`,
// through a temporary file renamed into place. Returns the name written. Throws orvalis::Error
// naming the file when it cannot be written, and naming the size when it is not usable.
// `progress` follows the drawing and may give it up (figure::OutputCancelled; nothing is
// written then).
std::string save_figure_file(figure::Figure& fig, const std::string& chosen, int dpi,
                             const figure::FigureFormat* picked = nullptr, FigureSize size = {},
                             const figure::OutputProgress* progress = nullptr);

}  // namespace orvalis
