/*
 * Turns plot settings into the JSON text of a defaults file and back, and checks typed numbers by
 * the same rules as stored ones. Two constant tables pair a JSON key with a pointer to a
 * PlotSettings member, so reader and writer walk the same rows. Reading starts from the built-in
 * settings, overlays the values that pass their checks through DefaultsReader, and collects
 * complaints into one message instead of failing. Writing goes through defaults_file_text, which
 * leaves out the later options that stand at their default; reading treats those as optional, so a
 * missing key brings the same default back.
 */
#include "bandplot/plot_settings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "common/json_text.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"
#include "common/word_list.hpp"

namespace orvalis {

// Row order carries meaning: whole_number is indexed by it, and builtin_settings counts on the
// seven font sizes standing first. A row moved or inserted needs both to follow, along with the
// array size 13 that the header repeats. The key is what stored files contain, so a renamed key
// makes existing files report it as missing. Key and member need not agree: "size_DOS_ticks" fills
// size_DOS_number.
const std::array<NumberSetting, 13>& number_settings() {
    using K = NumberKind;
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference. The other tables and word lists work the same way.
    static const std::array<NumberSetting, 13> table{{
        {"size_band_x", "font_size_band_x", "Font Size Bandstructure x", &PlotSettings::size_band_x,
         K::font_size},
        {"size_band_y", "font_size_band_y", "Font Size Bandstructure y", &PlotSettings::size_band_y,
         K::font_size},
        {"size_band_ticks", "font_size_band_ticks", "Font Size Bandstructure ticks x",
         &PlotSettings::size_band_ticks, K::font_size},
        {"size_band_energy", "font_size_band_energy", "Font Size Bandstructure ticks y",
         &PlotSettings::size_band_energy, K::font_size},
        {"size_DOS_x", "font_size_DOS_x", "Font Size DOS x", &PlotSettings::size_DOS_x,
         K::font_size},
        {"size_DOS_y", "font_size_DOS_y", "Font Size DOS y", &PlotSettings::size_DOS_y,
         K::font_size},
        {"size_DOS_ticks", "font_size_DOS_number", "Font Size DOS ticks",
         &PlotSettings::size_DOS_number, K::font_size},
        {"figure_size_x", "size_x", "Figure Width", &PlotSettings::figure_size_x, K::figure_size},
        {"figure_size_y", "size_y", "Figure Height", &PlotSettings::figure_size_y, K::figure_size},
        {"figure_space_x", "size_x_space", "Figure Move Horizontal", &PlotSettings::figure_space_x,
         K::geometry},
        {"figure_space_y", "size_y_space", "Figure Move Vertical", &PlotSettings::figure_space_y,
         K::geometry},
        {"figure_length_x", "size_x_length", "Figure Length Horizontal",
         &PlotSettings::figure_length_x, K::geometry},
        {"figure_length_y", "size_y_length", "Figure Length Vertical",
         &PlotSettings::figure_length_y, K::geometry},
    }};
    return table;
}

const std::array<SwitchSetting, 10>& switch_settings() {
    static const std::array<SwitchSetting, 10> table{{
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
    return table;
}

// Rules are tested from general to specific, and the first one broken gives the message. The text
// has no subject, so that read_setting_text can put the caption in front and
// DefaultsReader::numbers the JSON key. For a figure size, 0 gives "must be a number above zero",
// 0.05 gives "must be at least 0.1 (inches)" and 400 gives "must be at most 50 (inches)".
std::string number_setting_problem(const NumberSetting& setting, double v) {
    // This comes first because geometry has no other rule and would otherwise accept infinity or
    // NaN.
    if (!std::isfinite(v)) return "must be a finite number";
    switch (setting.kind) {
        case NumberKind::font_size:
            if (!(v > 0)) return "must be a number above zero";
            if (v > max_font_size)
                return "must be at most " + shortest_entry_text(max_font_size) + " (points)";
            return {};
        case NumberKind::figure_size:
            if (!(v > 0)) return "must be a number above zero";
            if (v < min_figure_size)
                return "must be at least " + shortest_entry_text(min_figure_size) + " (inches)";
            if (v > max_figure_size)
                return "must be at most " + shortest_entry_text(max_figure_size) + " (inches)";
            return {};
        case NumberKind::geometry:
            return {};
    }
    return {};
}

SettingText read_setting_text(const NumberSetting& setting, std::string_view text) {
    const std::string quoted = std::string(setting.caption) + ": \"" + std::string(text) + "\"";
    const auto v = parse_real(text);
    if (!v) return {std::nullopt, quoted + " is not a number"};
    const std::string problem = number_setting_problem(setting, *v);
    if (!problem.empty()) return {std::nullopt, quoted + " " + problem};
    return {v, {}};
}

// The flag decides the form, because 16 read from "16" and from "16.0" is the same double and
// cannot tell which was stored.
std::string setting_text(double value, bool whole) {
    return whole ? shortest_entry_text(value) : shortest_repr(value);
}

// The reader's word() accepts a stored value if it equals a list entry exactly, case included. A
// new default has to change in two places, the front of the list and the member initialiser in
// PlotSettings, since nothing here links them. The same holds for the three lists below.
const std::vector<std::string>& kaxis_options() {
    static const std::vector<std::string> v{"counts", "distance"};
    return v;
}

const std::vector<std::string>& dos_mode_options() {
    static const std::vector<std::string> v{"histogram", "smeared", "vasp"};
    return v;
}

const std::vector<std::string>& panels_options() {
    static const std::vector<std::string> v{"both", "bands", "dos"};
    return v;
}

const std::vector<std::string>& legend_options() {
    static const std::vector<std::string> v{"best", "inside", "outside", "none"};
    return v;
}

StoredSettings builtin_settings() {
    StoredSettings s;
    // The seven font sizes are whole numbers; the figure size and geometry carry a point.
    for (std::size_t i = 0; i < 13; ++i) s.whole_number[i] = i < 7;
    return s;
}

namespace {

// The length test goes first, so text[0] exists when it is read. "#1a2B3c" passes; "#fff" fails
// with its 4 characters.
bool is_hex_colour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return false;
    // The cast matters: a non-ASCII char may be negative, and std::isxdigit is undefined for
    // negative values other than EOF.
    return std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

namespace {

// Takes the settings out of one parsed defaults file, noting every key that is missing or of
// the wrong kind; the built-in value stays in place of each of those.
class DefaultsReader {
  public:
    DefaultsReader(const nlohmann::json& doc, StoredSettings& out) : doc_(doc), out_(out) {}

    // Font and scheme: a text that names none of the options is not an error; the current
    // choice simply stays.
    void choice(const char* key, std::string& target, bool& use,
                const std::vector<std::string>& options) {
        // A missing key or a value that is not a text is noted and leaves `use` as it was, so the
        // built-in choice is taken. An unlisted text clears `use` without a note, and a listed one
        // replaces the target.
        const auto* v = find(key, true);
        if (!v) return;
        if (!v->is_string()) return note(key, "is not a text");
        const std::string text = v->get<std::string>();
        if (std::find(options.begin(), options.end(), text) != options.end())
            target = text;
        else
            use = false;
    }

    void numbers() {
        const auto& numbers = number_settings();
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const auto& k = numbers[i];
            const auto* v = find(k.key, true);
            if (!v) continue;
            if (!v->is_number()) {
                note(k.key, "is not a number");
                continue;
            }
            if (const std::string problem = number_setting_problem(k, v->get<double>());
                !problem.empty()) {
                note(k.key, problem);
                continue;
            }
            // Value and mark change together and after the checks, so a rejected number keeps both
            // as built in. 16 is marked whole; 16.0 and 1.6e1 are not.
            out_.settings.*k.member = v->get<double>();
            out_.whole_number[i] = !v->is_number_float();
        }
    }

    // `required` decides whether absence is noted: true for the ten table switches, false for
    // dos_scale_auto. JSON 0 and 1 are numbers, not booleans, and are refused.
    void flag(const char* key, bool& target, bool required) {
        const auto* v = find(key, required);
        if (!v) return;
        if (v->is_boolean())
            target = v->get<bool>();
        else
            note(key, "is not true or false");
    }

    // The three components are taken together or not at all: they are gathered in locals and
    // copied after the last has passed. [0, 0.5, 0] gives the whole marks true, false, true; [0,
    // 2, 0] stops at the second component and leaves the built-in black.
    void colour() {
        const auto* v = find("color", true);
        if (!v) return;
        bool ok = v->is_array() && v->size() == 3;
        std::array<bool, 3> whole{};
        std::array<double, 3> rgb{};
        for (std::size_t c = 0; ok && c < 3; ++c) {
            const auto& part = (*v)[c];
            ok = part.is_number() && part.get<double>() >= 0 && part.get<double>() <= 1;
            if (!ok) break;
            rgb[c] = part.get<double>();
            whole[c] = !part.is_number_float();
        }
        if (!ok) return note("color", "is not a list of three numbers from 0 to 1");
        out_.settings.color = rgb;
        out_.settings.color_whole = whole;
    }

    void colour_text() {
        const auto* v = find("color_hex", true);
        if (!v) return;
        if (!v->is_string() || !is_hex_colour(v->get<std::string>()))
            return note("color_hex", "is not a colour of the form #rrggbb");
        out_.settings.color_hex = v->get<std::string>();
    }

    // The later options: absent means their default, without a word.
    void word(const char* key, std::string& target, const std::vector<std::string>& options) {
        const auto* v = find(key, false);
        if (!v) return;
        if (v->is_string() &&
            std::find(options.begin(), options.end(), v->get<std::string>()) != options.end())
            target = v->get<std::string>();
        else
            note(key, "is none of " + join_words(options));
    }

    void text(const char* key, std::string& target) {
        const auto* v = find(key, false);
        if (!v) return;
        if (v->is_string())
            target = v->get<std::string>();
        else
            note(key, "is not a text");
    }

    void sigma() {
        const auto* v = find("dos_sigma", false);
        if (!v) return;
        if (v->is_number() && v->get<double>() > 0 && v->get<double>() <= max_dos_sigma)
            out_.settings.dos_sigma = v->get<double>();
        else
            note("dos_sigma", "is not a number above 0 and at most " +
                                  shortest_entry_text(max_dos_sigma) + " (eV)");
    }

    void legend_size() {
        const auto* v = find("legend_size", false);
        if (!v) return;
        if (v->is_number() && v->get<double>() > 0 && v->get<double>() <= max_font_size)
            out_.settings.legend_size = v->get<double>();
        else
            note("legend_size", "is not a number above 0 and at most " +
                                    shortest_entry_text(max_font_size) + " (points)");
    }

    // One message naming the file and every wrong key, or "" when all was sound.
    std::string problem(const std::string& path) const {
        if (wrong_.empty()) return {};
        std::string list;
        // With a missing font and a text in place of grid_DOS, the list reads: "font" is missing;
        // "grid_DOS" is not true or false. The sentence after it then says "each of them"; with a
        // single entry it says "it".
        for (std::size_t i = 0; i < wrong_.size(); ++i) list += (i ? "; " : "") + wrong_[i];
        return format_error_message(path, 0,
                                    list + ". The built-in value is used for " +
                                        (wrong_.size() == 1 ? "it" : "each of them") +
                                        "; the file is left as it is.");
    }

  private:
    // The pointer leads into doc_ and is null when the key is absent. Callers return on null
    // without a message of their own, since a required key has been noted here already.
    const nlohmann::json* find(const char* key, bool required) {
        auto it = doc_.find(key);
        if (it != doc_.end()) return &*it;
        if (required) note(key, "is missing");
        return nullptr;
    }
    void note(const char* key, const std::string& what) {
        wrong_.push_back(std::string("\"") + key + "\" " + what);
    }

    const nlohmann::json& doc_;
    StoredSettings& out_;
    std::vector<std::string> wrong_;
};

}  // namespace

// Each early return hands back builtin_settings() untouched apart from the problem text, because
// nothing has been taken from the document yet. Past the object check a wrong key no longer stops
// anything: the others are still read.
StoredSettings read_defaults_file(const std::string& path) {
    StoredSettings out = builtin_settings();
    nlohmann::json doc;
    try {
        const std::string text = read_text_file(path);
        check_json_nesting(text, path);
        doc = nlohmann::json::parse(text);
    } catch (const Error& e) {
        out.problem = std::string(e.what()) + "; the built-in plot settings are used.";
        return out;
    } catch (const nlohmann::json::exception& e) {
        out.problem = format_error_message(path, 0,
                                           "is not valid JSON (" + std::string(e.what()) +
                                               "); the built-in plot settings are used.");
        return out;
    }
    // JSON such as [] or 5 parses without error; without this test the required keys would be
    // reported one by one as missing.
    if (!doc.is_object()) {
        out.problem = format_error_message(
            path, 0, "does not hold a JSON object; the built-in plot settings are used.");
        return out;
    }
    PlotSettings& s = out.settings;
    DefaultsReader r(doc, out);
    r.choice("font", s.font, out.use_font, font_options());
    r.choice("color_2plot", s.color_2plot, out.use_color_2plot, color_2plot_options());
    r.numbers();
    for (const auto& k : switch_settings()) r.flag(k.key, s.*k.member, true);
    r.colour();
    r.word("kaxis", s.kaxis, kaxis_options());
    r.word("dos_mode", s.dos_mode, dos_mode_options());
    r.word("panels", s.panels, panels_options());
    r.sigma();
    r.flag("dos_scale_auto", s.dos_scale_auto, false);
    r.word("legend", s.legend, legend_options());
    r.legend_size();
    r.text("project", s.project);
    r.colour_text();
    out.problem = r.problem(path);
    return out;
}

std::string defaults_file_text(const PlotSettings& s) {
    Json doc = Json::object();
    doc["font"] = s.font;
    doc["color_2plot"] = s.color_2plot;
    // Sizes and geometry always as reals ("16.0"), whatever the entry shows.
    for (const auto& k : number_settings()) doc[k.key] = s.*k.member;
    for (const auto& k : switch_settings()) doc[k.key] = s.*k.member;
    Json color = Json::array();
    for (std::size_t c = 0; c < 3; ++c) {
        const double v = s.color[c];
        // The mark alone is not enough: a component marked whole may since hold 0.5, which must
        // stay a real. The 1e15 limit keeps the cast to long long in range. A stored [0, 0.5, 0]
        // comes out in the same form.
        if (s.color_whole[c] && v == std::floor(v) && std::abs(v) < 1e15)
            color.push_back(static_cast<long long>(v));
        else
            color.push_back(v);
    }
    doc["color"] = std::move(color);
    doc["color_hex"] = s.color_hex;
    // A fresh PlotSettings supplies the defaults to compare with, so changing an initialiser also
    // changes which options are written; a file lacking the key then reads back as the new
    // default.
    const PlotSettings defaults;
    if (s.kaxis != defaults.kaxis) doc["kaxis"] = s.kaxis;
    if (s.dos_mode != defaults.dos_mode) doc["dos_mode"] = s.dos_mode;
    if (s.dos_sigma != defaults.dos_sigma) doc["dos_sigma"] = s.dos_sigma;
    if (s.dos_scale_auto != defaults.dos_scale_auto) doc["dos_scale_auto"] = s.dos_scale_auto;
    if (s.panels != defaults.panels) doc["panels"] = s.panels;
    if (s.legend != defaults.legend) doc["legend"] = s.legend;
    if (s.legend_size != defaults.legend_size) doc["legend_size"] = s.legend_size;
    if (s.project != defaults.project) doc["project"] = s.project;
    return json_text(doc);
}

void write_defaults_file(const std::string& path, const PlotSettings& settings) {
    write_file_atomically(path, defaults_file_text(settings));
}

}  // namespace orvalis
