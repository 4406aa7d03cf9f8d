#pragma once
// Colours of the figure: red, green, blue and opacity as fractions from 0 to 1.
#include <optional>
#include <string_view>

namespace orvalis::figure {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    static constexpr Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static constexpr Color grey(double level) { return {level, level, level, 1}; }
    bool operator==(const Color&) const = default;
};

// A CSS colour keyword ("red", "green", "lawngreen", ...), "#rrggbb" or "#rgb".
// Returns nothing for an unknown name.
std::optional<Color> parse_color(std::string_view name);

// Like parse_color, but an unknown name gives black.
Color named_color(std::string_view name);

}  // namespace orvalis::figure
