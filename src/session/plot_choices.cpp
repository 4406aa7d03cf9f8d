/*
 * Turns the words and texts of a request into checked settings and drawing options, then writes a
 * folder's figure or CSV files with them. plot_folder and csv_folder run the same course:
 * settings_for lays the request over the stored settings, the remaining texts are read, the folder
 * is loaded, the projection groups are resolved and the result is saved. The groups come after the
 * load because they are matched against its species and orbital names, so a wrong group is
 * reported later than a wrong word or number.
 */
#include "session/plot_choices.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "analysis/csv_export.hpp"
#include "bandplot/figure_export.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "figure/figure.hpp"
#include "session/option_table.hpp"

namespace orvalis {

namespace {

// The words of a choice, the first being the default a choice without a word falls back to.
template <class Choice>
using ChoiceWords = std::array<std::pair<Choice, std::string_view>, 3>;

constexpr ChoiceWords<DosChoice> dos_words{{{DosChoice::total, "total"},
                                            {DosChoice::elemental, "elemental"},
                                            {DosChoice::orbital, "orbital"}}};
constexpr ChoiceWords<SpinChoice> spin_words{
    {{SpinChoice::both, "both"}, {SpinChoice::up, "up"}, {SpinChoice::down, "down"}}};

template <class Choice>
std::optional<Choice> choice_named(const ChoiceWords<Choice>& words, std::string_view word) {
    for (const auto& [choice, name] : words)
        if (name == word) return choice;
    return std::nullopt;
}

template <class Choice>
std::string_view word_in(const ChoiceWords<Choice>& words, Choice choice) {
    for (const auto& [c, name] : words)
        if (c == choice) return name;
    // Reached only by a value that has no row in the table.
    return words.front().second;
}

}  // namespace

std::optional<DosChoice> dos_choice_named(std::string_view word) {
    return choice_named(dos_words, word);
}

std::string_view word_of(DosChoice choice) { return word_in(dos_words, choice); }

std::optional<BandsChoice> bands_choice_named(std::string_view word) {
    // BandsChoice is filled by position, so the order of its fields matters: the third is
    // groups_on_bands, the fourth fat_bands. At most one of them is set, and "plain" sets none.
    if (word == "plain") return BandsChoice{};
    if (word == "elemental") return BandsChoice{true, false};
    if (word == "orbital") return BandsChoice{false, true};
    if (word == "project") return BandsChoice{false, false, true, false};
    if (word == "fat") return BandsChoice{false, false, false, true};
    return std::nullopt;
}

std::optional<SpinChoice> spin_choice_named(std::string_view word) {
    return choice_named(spin_words, word);
}

std::string_view word_of(SpinChoice choice) { return word_in(spin_words, choice); }

namespace {

// The word of a request's option checked against its row, named by its settings key.
std::string word_of(const char* flag, const std::string& word) {
    // A word the row does not list is the user's error and throws from chosen_word; a flag without
    // a row is a slip in the program and throws from option_row. A row that is not stored has no
    // key, so its Python keyword names it instead.
    const OptionRow& row = option_row(flag);
    return chosen_word(row, word, row.key.empty() ? row.keyword : row.key);
}

}  // namespace

PlotSettings settings_for(const PlotSettings& base, const PlotRequest& r) {
    // Works on a copy: an option the request leaves empty keeps the base value, which is not
    // checked again here.
    PlotSettings s = base;
    if (r.kaxis) s.kaxis = word_of("--kaxis", *r.kaxis);
    if (r.dos_mode) s.dos_mode = word_of("--dos-mode", *r.dos_mode);
    if (r.panels) s.panels = word_of("--panels", *r.panels);
    if (r.sigma) {
        s.dos_sigma = require_real(*r.sigma, "sigma");
        // Written as a negated range so that a NaN, which fails every comparison, is refused as
        // well. The upper limit itself is accepted, zero is not.
        if (!(s.dos_sigma > 0 && s.dos_sigma <= max_dos_sigma))
            throw Error("sigma: " + *r.sigma + " must be above 0 and at most 10 (eV)");
    }
    // This can only switch the automatic scale on; with a number in max_dos the base's own choice
    // stays.
    if (r.max_dos == "auto") s.dos_scale_auto = true;
    if (r.project) s.project = *r.project;
    return s;
}

BandPlotOptions plot_options_for(const PlotRequest& r) {
    // The three optionals are dereferenced below without a test. That holds as long as every word
    // of these option rows is also known to the matching lookup function, so a new word has to go
    // into both places.
    const auto dos = dos_choice_named(word_of("--dos", r.dos));
    const auto bands = bands_choice_named(word_of("--bands", r.bands));
    const auto spin = spin_choice_named(word_of("--spin", r.spin));
    BandPlotOptions o;
    const auto [lo, hi] = energy_limits_of(r.window);
    o.min_energy = lo;
    o.max_energy = hi;
    o.max_dos_auto = r.max_dos == "auto";
    // With "auto" no number is read, and the 1 satisfies the check for a maximum above zero
    // further down.
    o.max_dos = o.max_dos_auto ? 1 : require_real(r.max_dos, "maximum DOS");
    // Every text is a number before the window and the maximum are checked.
    require_energy_order(lo, hi);
    if (!(o.max_dos > 0))
        throw Error("maximum DOS (" + shortest_entry_text(o.max_dos) + ") must be above 0");
    o.dos_choice = *dos;
    o.elemental_on_bands = bands->elemental_on_bands;
    o.orbital_on_bands = bands->orbital_on_bands;
    o.spin = *spin;
    o.groups_on_bands = bands->groups_on_bands;
    o.fat_bands = bands->fat_bands;
    return o;
}

ProjectionGroups projection_groups_of(const LoadResult& load, const std::string& text) {
    if (text.empty()) return {};
    return parse_projection_groups(text, load.species, load.species_counts, load.DOS.orbital_names);
}

namespace {

// The bands coloured or widened by groups need groups; said before the folder is read.
void require_groups_for_bands(const BandPlotOptions& o, const PlotSettings& s) {
    // Looks at the settings after the request has been merged in, so groups that come from the
    // stored settings satisfy it too.
    if ((o.groups_on_bands || o.fat_bands) && s.project.empty())
        throw Error(std::string("bands: \"") + (o.fat_bands ? "fat" : "project") +
                    "\" draws projection groups, but none are chosen (project)");
}

}  // namespace

std::string save_band_figure(const LoadResult& load, const PlotSettings& settings,
                             const BandPlotOptions& options, const std::string& chosen, int dpi,
                             const figure::FigureFormat* picked, FigureSize size) {
    BandPlot plot = build_band_plot(load, settings, options);
    return save_figure_file(*plot.fig, chosen, dpi, picked, size);
}

std::vector<std::string> save_csv_files(const std::shared_ptr<const LoadResult>& load,
                                        const ViewOptions& view, SpinChoice spin,
                                        const std::string& name, BandCsvLayout layout) {
    const auto channels = spin_channels(load_view(load, view), spin);
    std::vector<std::string> written;
    // A run without a second channel gives one set of files with no suffix, whichever spin was
    // asked for.
    if (!load->spin_down) {
        for (const auto& p : write_csv_files(*channels.front(), name, "", layout))
            written.push_back(p);
        return written;
    }
    // The files of both channels are replaced together, or none of them.
    AtomicFileGroup files;
    for (const auto& channel : channels) {
        // The suffix follows from the position: with both channels the first is "_up" and the
        // second "_down", but when down alone is chosen the first channel is already the down one.
        const std::string suffix =
            channel == channels.front() && spin != SpinChoice::down ? "_up" : "_down";
        for (const auto& p : add_csv_files(files, *channel, name, suffix, layout))
            written.push_back(p);
    }
    // An exception from add_csv_files leaves the function before this line, so the group is not
    // committed and no paths are returned.
    files.commit();
    return written;
}

std::string plot_folder(const std::string& folder, const std::string& out,
                        const PlotRequest& request, const PlotSettings& settings) {
    // Every typed value is checked before the folder is read.
    const PlotSettings s = settings_for(settings, request);
    BandPlotOptions options = plot_options_for(request);
    const int dpi = dpi_from_entry(request.dpi);
    const FigureSize size = request.size
                                ? figure_size_from_entries((*request.size)[0], (*request.size)[1])
                                : FigureSize{};
    require_groups_for_bands(options, s);
    LoadOptions load_options = request.load;
    // Projections are asked for only when there are groups to use them. The request is const, so
    // the flag is set on a copy of its load options.
    load_options.projections = !s.project.empty();
    const LoadResult load = open_and_load(folder, request.window, load_options);
    options.groups = projection_groups_of(load, s.project);
    return save_band_figure(load, s, options, out, dpi, nullptr, size);
}

std::vector<std::string> csv_folder(const std::string& folder, const std::string& name,
                                    const PlotRequest& request, const PlotSettings& settings) {
    const PlotSettings s = settings_for(settings, request);
    const auto spin = spin_choice_named(word_of("--spin", request.spin));
    // Words outside the row have already been refused, so whatever is not "tidy" here is
    // "columns".
    const BandCsvLayout layout = word_of("--csv-layout", request.csv_layout) == "tidy"
                                     ? BandCsvLayout::tidy
                                     : BandCsvLayout::columns;
    ViewOptions view = view_options(s);
    // Covers a width that comes from the stored settings, since settings_for tests only one given
    // in the request.
    require_dos_sigma(view.sigma);
    LoadOptions load_options = request.load;
    load_options.projections = !s.project.empty();
    auto load =
        std::make_shared<const LoadResult>(open_and_load(folder, request.window, load_options));
    view.groups = projection_groups_of(*load, s.project);
    return save_csv_files(load, view, *spin, name, layout);
}

}  // namespace orvalis
