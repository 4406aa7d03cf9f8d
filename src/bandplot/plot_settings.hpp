#pragma once
// The 27 plot settings that govern the look of the figure, with their built-in defaults,
// and the defaults file "~default.json" that stores them in the working directory.
#include <array>
#include <optional>
#include <string>
#include <string_view>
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
    // Band colour: red, green, blue fractions. `color_whole` marks the components that stand as
    // whole numbers in the defaults file ([0, 0, 0] for the built-in black, [0, 0.5, 0] as
    // stored), so they are written back as they were until a colour is chosen.
    std::array<double, 3> color{0, 0, 0};
    std::array<bool, 3> color_whole{true, true, true};
    std::string color_hex = "#000000";

    // Options beyond the 27 settings above. Each is written to the defaults file only when it
    // differs from its default, so the file of someone who never set them stays as it was.
    std::string kaxis = "counts";        // "counts" or "distance" (true reciprocal distance)
    std::string dos_mode = "histogram";  // "histogram", "smeared" (Gaussians) or "vasp"
    double dos_sigma = 0.05;             // eV, width of the Gaussians of the smeared DOS
    bool dos_scale_auto = false;         // the DOS axis to 1.1 x the largest DOS in the window
    std::string panels = "both";         // "both", "bands" (bands only) or "dos" (DOS only)
    // Where the legend stands: "best" (inside where it covers no data, else outside the
    // axes), "inside" (where it covers the fewest data), "outside" (beside the axes) or
    // "none"; and its font size in points.
    std::string legend = "best";
    double legend_size = 18;
    // Projection groups the DOS panel draws ("Mo.d,S.p", parse_projection_groups); empty: none.
    // Read against the species and orbital columns of each Load, not when the file is read.
    std::string project;
};

// The words each option may take, its default first.
const std::vector<std::string>& kaxis_options();     // "counts", "distance"
const std::vector<std::string>& dos_mode_options();  // "histogram", "smeared", "vasp"
const std::vector<std::string>& panels_options();    // "both", "bands", "dos"
const std::vector<std::string>& legend_options();    // "best", "inside", "outside", "none"

const std::vector<std::string>& font_options();         // "Times New Roman", "Arial", ...
const std::vector<std::string>& color_2plot_options();  // "red-blue", "red-green", "green-blue"

// The name of the defaults file in the working directory.
inline constexpr const char* defaults_file_name = "~default.json";

// What a number setting measures, which decides the values it may take.
enum class NumberKind {
    font_size,    // points: above 0 and at most max_font_size
    figure_size,  // inches: at least min_figure_size and at most max_figure_size
    geometry,     // stored only ("Figure Move ...", "Figure Length ..."): any finite number
};
inline constexpr double max_font_size = 200;    // points
inline constexpr double min_figure_size = 0.1;  // inches
inline constexpr double max_figure_size = 50;   // inches: 5000 pixels at 100 dpi
inline constexpr double max_dos_sigma = 10;     // eV, the widest Gaussian of a smeared DOS

// The thirteen sizes and geometry values, in the order the defaults file stores them, with the
// name of the main window's variable and the caption of the Edit Graph entry that edits them.
struct NumberSetting {
    const char* key;      // key in the defaults file ("size_DOS_ticks")
    const char* name;     // the setting's variable ("font_size_DOS_number")
    const char* caption;  // the Edit Graph caption ("Font Size DOS ticks")
    double PlotSettings::*member;
    NumberKind kind;
};
const std::array<NumberSetting, 13>& number_settings();

// The ten display switches, in the order the defaults file stores them.
struct SwitchSetting {
    const char* key;      // "grid_DOS"
    const char* name;     // "grid_DOS_var"
    const char* caption;  // "Grid DOS"
    bool PlotSettings::*member;
};
const std::array<SwitchSetting, 10>& switch_settings();

// What is wrong with `value` for `setting`: "" when it may be used, else the rule it breaks
// ("must be a number above zero", "must be at most 50 (inches)").
std::string number_setting_problem(const NumberSetting& setting, double value);

// The number in an Edit Graph entry's text, or the message that names the entry by its caption
// ("Figure Width: \"400\" must be at most 50 (inches)").
struct SettingText {
    std::optional<double> value;
    std::string problem;  // empty when value is set
};
SettingText read_setting_text(const NumberSetting& setting, std::string_view text);

// The entry text of a number as it was set: "16" for a whole number stored without a point,
// "16.0" with one.
std::string setting_text(double value, bool whole);

// The settings as a defaults file gave them, or the built-in ones.
struct StoredSettings {
    PlotSettings settings;
    // Whether settings.font / settings.color_2plot are to be taken. False when the file names
    // a font or scheme that is none of the options: the current choice then stays as it is.
    bool use_font = true;
    bool use_color_2plot = true;
    // Per number_settings() entry: the value was written as a whole number ("16"), not
    // with a decimal point ("16.0"), so an entry field can show it as it was stored.
    std::array<bool, 13> whole_number{};
    // Empty when everything was sound; otherwise one message naming the file and every key
    // that was missing or of the wrong kind (the built-in value stands in for each of them).
    std::string problem;
};

// The built-in settings: font sizes whole (16, 14), figure values with a point (8.5, 5.0).
StoredSettings builtin_settings();

// Reads a defaults file. Never throws: an unreadable file or one that is not a JSON object
// gives the built-in settings and a problem message; keys may come in any order and with any
// spacing, numbers with or without a decimal point.
StoredSettings read_defaults_file(const std::string& path);

// The file's contents: one line, the 27 members in table order, sizes as "16.0", switches as
// true/false, the band colour's whole components as whole numbers ([0, 0, 0] for the built-in
// black), pure ASCII (\u escapes), no final line break.
std::string defaults_file_text(const PlotSettings& settings);

// Writes defaults_file_text atomically to `path`. Throws orvalis::Error naming the file.
void write_defaults_file(const std::string& path, const PlotSettings& settings);

}  // namespace orvalis
