/*
 * Turns colour names and hex notations into fractions from 0 to 1. Both forms are first reduced to
 * one packed number, red in the high byte, which a single helper splits into channels at full
 * opacity.
 */
#include "figure/color.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace orvalis::figure {

namespace {

struct Named {
    const char* name;
    unsigned rgb;
};

// The CSS colour keywords the figures use, and the common ones around them.
constexpr std::array<Named, 40> css_colors{{
    {"black", 0x000000},       {"white", 0xFFFFFF},     {"red", 0xFF0000},
    {"green", 0x008000},       {"blue", 0x0000FF},      {"orange", 0xFFA500},
    {"cyan", 0x00FFFF},        {"yellow", 0xFFFF00},    {"lawngreen", 0x7CFC00},
    {"pink", 0xFFC0CB},        {"magenta", 0xFF00FF},   {"navy", 0x000080},
    {"springgreen", 0x00FF7F}, {"grey", 0x808080},      {"gray", 0x808080},
    {"lightgrey", 0xD3D3D3},   {"lightgray", 0xD3D3D3}, {"darkgrey", 0xA9A9A9},
    {"darkgray", 0xA9A9A9},    {"silver", 0xC0C0C0},    {"dimgrey", 0x696969},
    {"dimgray", 0x696969},     {"lime", 0x00FF00},      {"aqua", 0x00FFFF},
    {"fuchsia", 0xFF00FF},     {"purple", 0x800080},    {"maroon", 0x800000},
    {"olive", 0x808000},       {"teal", 0x008080},      {"brown", 0xA52A2A},
    {"gold", 0xFFD700},        {"violet", 0xEE82EE},    {"indigo", 0x4B0082},
    {"darkred", 0x8B0000},     {"darkgreen", 0x006400}, {"darkblue", 0x00008B},
    {"darkorange", 0xFF8C00},  {"crimson", 0xDC143C},   {"skyblue", 0x87CEEB},
    {"tomato", 0xFF6347},
}};

// For example 0xFFA500 gives 1, 165/255 (about 0.647) and 0.
Color from_rgb(unsigned v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1};
}

// Returns -1 for a character that is no hex digit, which makes parse_color reject the whole name.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Color> parse_color(std::string_view name) {
    if (!name.empty() && name.front() == '#') {
        std::string_view h = name.substr(1);
        if (h.size() != 6 && h.size() != 3) return std::nullopt;
        unsigned v = 0;
        for (char c : h) {
            int d = hex_digit(c);
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<unsigned>(d);
            // In the short form each digit counts twice, so "#f80" becomes 0xFF8800.
            if (h.size() == 3) v = v * 16 + static_cast<unsigned>(d);
        }
        return from_rgb(v);
    }
    std::string lower(name);
    // Keywords match in any case. The lambda takes unsigned char because std::tolower is undefined
    // for negative values, which a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& n : css_colors)
        if (lower == n.name) return from_rgb(n.rgb);
    // An empty name also ends here, as it equals no keyword.
    return std::nullopt;
}

// A default Color is opaque black, so a caller that must notice a bad name needs parse_color.
Color named_color(std::string_view name) { return parse_color(name).value_or(Color{}); }

}  // namespace orvalis::figure
