/*
 * Holds the font and colour scheme names that read_defaults_file accepts; a stored text must match
 * one exactly, case included, to be taken.
 */
#include "bandplot/plot_settings.hpp"

namespace orvalis {

const std::vector<std::string>& font_options() {
    static const std::vector<std::string> v{"Times New Roman", "Arial",   "Gabriola",
                                            "Courier New",     "Cambria", "Calibri"};
    return v;
}

const std::vector<std::string>& color_2plot_options() {
    static const std::vector<std::string> v{"red-blue", "red-green", "green-blue"};
    return v;
}

}  // namespace orvalis
