#include "bandplot/plot_settings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/text_file.hpp"

namespace orvalis {

const std::array<NumberSettingKey, 13>& number_setting_keys() {
    static const std::array<NumberSettingKey, 13> keys{{
        {"size_band_x", &PlotSettings::size_band_x},
        {"size_band_y", &PlotSettings::size_band_y},
        {"size_band_ticks", &PlotSettings::size_band_ticks},
        {"size_band_energy", &PlotSettings::size_band_energy},
        {"size_DOS_x", &PlotSettings::size_DOS_x},
        {"size_DOS_y", &PlotSettings::size_DOS_y},
        {"size_DOS_ticks", &PlotSettings::size_DOS_number},
        {"figure_size_x", &PlotSettings::figure_size_x},
        {"figure_size_y", &PlotSettings::figure_size_y},
        {"figure_space_x", &PlotSettings::figure_space_x},
        {"figure_space_y", &PlotSettings::figure_space_y},
        {"figure_length_x", &PlotSettings::figure_length_x},
        {"figure_length_y", &PlotSettings::figure_length_y},
    }};
    return keys;
}

const std::array<SwitchSettingKey, 10>& switch_setting_keys() {
    static const std::array<SwitchSettingKey, 10> keys{{
        {"label_energy", &PlotSettings::label_energy},
        {"label_energy_DOS", &PlotSettings::label_energy_DOS},
        {"label_ticks", &PlotSettings::label_ticks},
        {"label_DOS", &PlotSettings::label_DOS},
        {"grid_energy", &PlotSettings::grid_energy},
        {"grid_DOS", &PlotSettings::grid_DOS},
        {"ticks_energy", &PlotSettings::ticks_energy},
        {"ticks_wavevector", &PlotSettings::ticks_wavevector},
        {"ticks_energy_DOS", &PlotSettings::ticks_energy_DOS},
        {"ticks_DOS", &PlotSettings::ticks_DOS},
    }};
    return keys;
}

StoredSettings builtin_settings() {
    StoredSettings s;
    // The seven font sizes are whole numbers; the figure size and geometry carry a point.
    for (std::size_t i = 0; i < 13; ++i) s.whole_number[i] = i < 7;
    return s;
}

namespace {

bool is_hex_colour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Font sizes and the figure size must be positive to draw anything; the four geometry
// values are only stored, so any number serves.
bool must_be_positive(const NumberSettingKey& k) {
    return k.member != &PlotSettings::figure_space_x && k.member != &PlotSettings::figure_space_y &&
           k.member != &PlotSettings::figure_length_x && k.member != &PlotSettings::figure_length_y;
}

void append_json_string(std::string& out, const std::string& text) {
    static const char* hex = "0123456789abcdef";
    auto escape_unit = [&](unsigned unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
    };
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    if (c < 0x20)
                        escape_unit(c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence; a malformed byte is written as U+FFFD so the file stays
        // valid JSON whatever the text held.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        unsigned cp = extra == 3 ? (c & 0x07u) : extra == 2 ? (c & 0x0Fu) : (c & 0x1Fu);
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= text.size()) {
                ok = false;
                break;
            }
            const unsigned char d =
                static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        if (!ok || cp > 0x10FFFF) {
            escape_unit(0xFFFD);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            escape_unit(0xD800 + (cp >> 10));
            escape_unit(0xDC00 + (cp & 0x3FF));
        } else {
            escape_unit(cp);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    out += '"';
}

std::string whole_text(double v) {
    // A whole colour component as an integer: 0, 1.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

}  // namespace

StoredSettings read_defaults_file(const std::string& path) {
    StoredSettings out = builtin_settings();
    std::vector<std::string> wrong;

    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(read_text_file(path));
    } catch (const Error& e) {
        out.problem = std::string(e.what()) + "; the built-in plot settings are used.";
        return out;
    } catch (const nlohmann::json::exception& e) {
        out.problem = format_error_message(path, 0,
                                           "is not valid JSON (" + std::string(e.what()) +
                                               "); the built-in plot settings are used.");
        return out;
    }
    if (!doc.is_object()) {
        out.problem = format_error_message(
            path, 0, "does not hold a JSON object; the built-in plot settings are used.");
        return out;
    }

    auto note = [&](const char* key, const char* what) {
        wrong.push_back(std::string("\"") + key + "\" " + what);
    };

    // Font and scheme: a text that names none of the options is not an error; the current
    // choice simply stays.
    auto take_choice = [&](const char* key, std::string& target, bool& use,
                           const std::vector<std::string>& options) {
        auto it = doc.find(key);
        if (it == doc.end()) return note(key, "is missing");
        if (!it->is_string()) return note(key, "is not a text");
        const std::string text = it->get<std::string>();
        if (std::find(options.begin(), options.end(), text) != options.end())
            target = text;
        else
            use = false;
    };
    take_choice("font", out.settings.font, out.use_font, font_options());
    take_choice("color_2plot", out.settings.color_2plot, out.use_color_2plot,
                color_2plot_options());

    const auto& numbers = number_setting_keys();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto& k = numbers[i];
        auto it = doc.find(k.key);
        if (it == doc.end()) {
            note(k.key, "is missing");
            continue;
        }
        if (!it->is_number()) {
            note(k.key, "is not a number");
            continue;
        }
        const double v = it->get<double>();
        if (!std::isfinite(v) || (must_be_positive(k) && !(v > 0))) {
            note(k.key, "is not a positive number");
            continue;
        }
        out.settings.*k.member = v;
        out.whole_number[i] = !it->is_number_float();
    }

    for (const auto& k : switch_setting_keys()) {
        auto it = doc.find(k.key);
        if (it == doc.end())
            note(k.key, "is missing");
        else if (!it->is_boolean())
            note(k.key, "is not true or false");
        else
            out.settings.*k.member = it->get<bool>();
    }

    if (auto it = doc.find("color"); it == doc.end()) {
        note("color", "is missing");
    } else {
        bool ok = it->is_array() && it->size() == 3;
        bool whole = true;
        std::array<double, 3> rgb{};
        for (std::size_t c = 0; ok && c < 3; ++c) {
            const auto& v = (*it)[c];
            if (!v.is_number()) {
                ok = false;
                break;
            }
            rgb[c] = v.get<double>();
            ok = rgb[c] >= 0 && rgb[c] <= 1;
            whole = whole && !v.is_number_float();
        }
        if (ok) {
            out.settings.color = rgb;
            out.settings.color_is_whole = whole;
        } else {
            note("color", "is not a list of three numbers from 0 to 1");
        }
    }

    if (auto it = doc.find("color_hex"); it == doc.end())
        note("color_hex", "is missing");
    else if (!it->is_string() || !is_hex_colour(it->get<std::string>()))
        note("color_hex", "is not a colour of the form #rrggbb");
    else
        out.settings.color_hex = it->get<std::string>();

    if (!wrong.empty()) {
        std::string list;
        for (std::size_t i = 0; i < wrong.size(); ++i) list += (i ? "; " : "") + wrong[i];
        out.problem = format_error_message(path, 0,
                                           list + ". The built-in value is used for " +
                                               (wrong.size() == 1 ? "it" : "each of them") +
                                               "; the file is left as it is.");
    }
    return out;
}

std::string defaults_file_text(const PlotSettings& s) {
    std::string out = "{";
    auto member = [&](const char* key) {
        if (out.size() > 1) out += ", ";
        out += '"';
        out += key;
        out += "\": ";
    };
    member("font");
    append_json_string(out, s.font);
    member("color_2plot");
    append_json_string(out, s.color_2plot);
    for (const auto& k : number_setting_keys()) {
        member(k.key);
        out += shortest_repr(s.*k.member);
    }
    for (const auto& k : switch_setting_keys()) {
        member(k.key);
        out += (s.*k.member) ? "true" : "false";
    }
    member("color");
    out += '[';
    for (std::size_t c = 0; c < 3; ++c) {
        if (c) out += ", ";
        const double v = s.color[c];
        out += (s.color_is_whole && v == std::floor(v)) ? whole_text(v) : shortest_repr(v);
    }
    out += ']';
    member("color_hex");
    append_json_string(out, s.color_hex);
    out += '}';
    return out;
}

void write_defaults_file(const std::string& path, const PlotSettings& settings) {
    write_file_atomically(path, defaults_file_text(settings));
}

}  // namespace orvalis
