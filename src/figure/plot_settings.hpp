#pragma once
// The 27 plot settings that govern the look of the figure, with their built-in defaults,
// and the defaults file "~default.json" that stores them in the working directory.
#include <array>
#include <string>
#include <vector>

namespace orvalis {

struct PlotSettings {
    std::string font = "Times New Roman";  // one of font_options(), may be empty
    std::string color_2plot = "red-blue";  // one of color_2plot_options(), may be empty
    double size_band_x = 16;
    double size_band_y = 16;
    double size_band_ticks = 14;
    double size_band_energy = 16;  // base font size of every text without a size of its own
    double size_DOS_x = 16;
    double size_DOS_y = 16;
    double size_DOS_number = 16;
    double figure_size_x = 8.5;  // inches
    double figure_size_y = 5.0;  // inches
    // Stored in the defaults file and edited in the dialog, but they do not move the figure.
    double figure_space_x = 0.18;
    double figure_space_y = 0.23;
    double figure_length_x = 0.78;
    double figure_length_y = 0.68;
    bool label_energy = true;
    bool label_energy_DOS = false;
    bool label_ticks = true;
    bool label_DOS = true;
    bool grid_energy = true;
    bool grid_DOS = true;
    bool ticks_energy = true;
    bool ticks_wavevector = true;
    bool ticks_energy_DOS = true;
    bool ticks_DOS = true;
    // Band colour: red, green, blue fractions. `color_is_whole` keeps the built-in black
    // written as [0, 0, 0] in the defaults file.
    std::array<double, 3> color{0, 0, 0};
    bool color_is_whole = true;
    std::string color_hex = "#000000";
};

const std::vector<std::string>& font_options();         // "Times New Roman", "Arial", ...
const std::vector<std::string>& color_2plot_options();  // "red-blue", "red-green", "green-blue"

}  // namespace orvalis
