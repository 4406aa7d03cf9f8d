#pragma once
// The plot settings as the Edit Graph dialog edits them: every setting with the name of its
// variable, the caption of its control and the rule its value must follow, in the order of the
// defaults file. The main window makes one variable per entry of these tables, so no list of
// settings is written out twice.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "bandplot/plot_settings.hpp"

namespace orvalis {

// A size or geometry setting: a number kept as the text its entry shows.
struct NumberField {
    const char* key;      // key in the defaults file ("size_DOS_ticks")
    const char* name;     // the setting's variable ("font_size_DOS_number")
    const char* caption;  // the Edit Graph caption ("Font Size DOS ticks")
    double PlotSettings::*member;
    bool positive;  // font and figure sizes must be above zero; the stored-only geometry values
                    // may be any number
};
const std::array<NumberField, 13>& number_fields();

// A display switch.
struct SwitchField {
    const char* key;      // "grid_DOS"
    const char* name;     // "grid_DOS_var"
    const char* caption;  // "Grid DOS"
    bool PlotSettings::*member;
};
const std::array<SwitchField, 10>& switch_fields();

// The entry text of a number as it was set: "16" for a whole number stored without a point,
// "16.0" with one.
std::string number_text(double value, bool whole);

// The number in an entry's text, or the message that names the entry by its caption
// ("Figure Width: \"abc\" is not a number").
struct FieldValue {
    std::optional<double> value;
    std::string problem;  // empty when value is set
};
FieldValue read_number_field(const NumberField& field, std::string_view text);

}  // namespace orvalis
