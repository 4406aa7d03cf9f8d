/*
 * Ties plot settings to their names, their caption and the PlotSettings member that holds them,
 * and converts numbers to and from entry text. Code that walks the two tables can reach a setting
 * through its member pointer without knowing which one it is. read_number_field stores nothing: it
 * returns either a value or a message and leaves the assignment to its caller.
 */
#include "session/settings_fields.hpp"

#include "common/number_format.hpp"
#include "common/number_parse.hpp"

namespace orvalis {

// Built on the first call and kept until the program ends, so references to the rows stay valid.
// The last value of a row is `positive`: font sizes and the figure's width and height must be
// above zero, while the move and length rows also take zero and negative numbers. A row's name can
// differ from its member, as size_DOS_ticks does from size_DOS_number. The 13 is part of the
// return type, so a new row changes it in the declaration too.
const std::array<NumberField, 13>& number_fields() {
    static const std::array<NumberField, 13> fields{{
        {"size_band_x", "font_size_band_x", "Font Size Bandstructure x", &PlotSettings::size_band_x,
         true},
        {"size_band_y", "font_size_band_y", "Font Size Bandstructure y", &PlotSettings::size_band_y,
         true},
        {"size_band_ticks", "font_size_band_ticks", "Font Size Bandstructure ticks x",
         &PlotSettings::size_band_ticks, true},
        {"size_band_energy", "font_size_band_energy", "Font Size Bandstructure ticks y",
         &PlotSettings::size_band_energy, true},
        {"size_DOS_x", "font_size_DOS_x", "Font Size DOS x", &PlotSettings::size_DOS_x, true},
        {"size_DOS_y", "font_size_DOS_y", "Font Size DOS y", &PlotSettings::size_DOS_y, true},
        {"size_DOS_ticks", "font_size_DOS_number", "Font Size DOS ticks",
         &PlotSettings::size_DOS_number, true},
        {"figure_size_x", "size_x", "Figure Width", &PlotSettings::figure_size_x, true},
        {"figure_size_y", "size_y", "Figure Height", &PlotSettings::figure_size_y, true},
        {"figure_space_x", "size_x_space", "Figure Move Horizontal", &PlotSettings::figure_space_x,
         false},
        {"figure_space_y", "size_y_space", "Figure Move Vertical", &PlotSettings::figure_space_y,
         false},
        {"figure_length_x", "size_x_length", "Figure Length Horizontal",
         &PlotSettings::figure_length_x, false},
        {"figure_length_y", "size_y_length", "Figure Length Vertical",
         &PlotSettings::figure_length_y, false},
    }};
    return fields;
}

// These rows carry no range rule; as above, the count in the type has to follow the number of
// rows.
const std::array<SwitchField, 10>& switch_fields() {
    static const std::array<SwitchField, 10> fields{{
        {"label_energy", "label_energy_var", "Energy Label Band Structure",
         &PlotSettings::label_energy},
        {"label_energy_DOS", "label_energy_DOS_var", "Energy Label DOS",
         &PlotSettings::label_energy_DOS},
        {"label_ticks", "label_ticks_var", "Wavevector Label", &PlotSettings::label_ticks},
        {"label_DOS", "label_DOS_var", "DOS Label", &PlotSettings::label_DOS},
        {"grid_energy", "grid_energy_var", "Grid Band Structure", &PlotSettings::grid_energy},
        {"grid_DOS", "grid_DOS_var", "Grid DOS", &PlotSettings::grid_DOS},
        {"ticks_energy", "ticks_energy_var", "Ticks Energy Band", &PlotSettings::ticks_energy},
        {"ticks_wavevector", "ticks_wavevector_var", "Ticks Wavevector",
         &PlotSettings::ticks_wavevector},
        {"ticks_energy_DOS", "ticks_energy_DOS_var", "Ticks Energy DOS",
         &PlotSettings::ticks_energy_DOS},
        {"ticks_DOS", "ticks_DOS_var", "Ticks DOS", &PlotSettings::ticks_DOS},
    }};
    return fields;
}

// `whole` only picks the formatter; the value is not rounded here.
std::string number_text(double value, bool whole) {
    return whole ? shortest_entry_text(value) : shortest_repr(value);
}

FieldValue read_number_field(const NumberField& field, std::string_view text) {
    const auto v = parse_real(text);
    const std::string quoted = std::string(field.caption) + ": \"" + std::string(text) + "\"";
    if (!v) return {std::nullopt, quoted + " is not a number"};
    // Negated so that a NaN is refused as well. "0" for Figure Width is refused here, while "-0.1"
    // for Figure Move Vertical passes.
    if (field.positive && !(*v > 0)) return {std::nullopt, quoted + " must be a number above zero"};
    return {v, {}};
}

}  // namespace orvalis
