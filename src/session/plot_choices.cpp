#include "session/plot_choices.hpp"

#include <algorithm>

#include "analysis/csv_export.hpp"
#include "bandplot/figure_export.hpp"
#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "figure/figure.hpp"

namespace orvalis {

std::optional<int> dos_choice_named(std::string_view word) {
    if (word == "total") return 1;
    if (word == "elemental") return 2;
    if (word == "orbital") return 3;
    return std::nullopt;
}

std::optional<BandsChoice> bands_choice_named(std::string_view word) {
    if (word == "plain") return BandsChoice{};
    if (word == "elemental") return BandsChoice{true, false};
    if (word == "orbital") return BandsChoice{false, true};
    return std::nullopt;
}

std::optional<SpinChoice> spin_choice_named(std::string_view word) {
    if (word == "both") return SpinChoice::both;
    if (word == "up") return SpinChoice::up;
    if (word == "down") return SpinChoice::down;
    return std::nullopt;
}

namespace {

std::string one_of(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return out;
}

std::string word_of(const char* option, const std::string& word,
                    const std::vector<std::string>& words) {
    if (std::find(words.begin(), words.end(), word) == words.end())
        throw Error(std::string(option) + ": \"" + word + "\" is none of " + one_of(words));
    return word;
}

}  // namespace

PlotSettings settings_for(const PlotSettings& base, const PlotRequest& r) {
    PlotSettings s = base;
    if (r.kaxis) s.kaxis = word_of("kaxis", *r.kaxis, kaxis_options());
    if (r.dos_mode) s.dos_mode = word_of("dos_mode", *r.dos_mode, dos_mode_options());
    if (r.panels) s.panels = word_of("panels", *r.panels, panels_options());
    if (r.sigma) {
        s.dos_sigma = require_real(*r.sigma, "sigma");
        if (!(s.dos_sigma > 0 && s.dos_sigma <= max_dos_sigma))
            throw Error("sigma: " + *r.sigma + " must be above 0 and at most 10 (eV)");
    }
    if (r.max_dos == "auto") s.dos_scale_auto = true;
    return s;
}

BandPlotOptions plot_options_for(const PlotRequest& r) {
    const auto dos = dos_choice_named(r.dos);
    if (!dos) throw Error("dos: \"" + r.dos + "\" is none of total, elemental or orbital");
    const auto bands = bands_choice_named(r.bands);
    if (!bands) throw Error("bands: \"" + r.bands + "\" is none of plain, elemental or orbital");
    const auto spin = spin_choice_named(r.spin);
    if (!spin) throw Error("spin: \"" + r.spin + "\" is none of both, up or down");
    BandPlotOptions o =
        band_plot_options_from_entries(r.window.min_energy, r.window.max_energy, r.max_dos, *dos,
                                       bands->elemental_on_bands, bands->orbital_on_bands);
    o.spin = *spin;
    return o;
}

std::string save_band_figure(const LoadResult& load, const PlotSettings& settings,
                             const BandPlotOptions& options, const std::string& chosen, int dpi,
                             const figure::FigureFormat* picked) {
    BandPlot plot = build_band_plot(load, settings, options);
    return save_figure_file(*plot.fig, chosen, dpi, picked);
}

std::vector<std::string> save_csv_files(const std::shared_ptr<const LoadResult>& load,
                                        const ViewOptions& view, SpinChoice spin,
                                        const std::string& name, BandCsvLayout layout) {
    const auto channels = spin_channels(load_view(load, view), spin);
    std::vector<std::string> written;
    if (!load->spin_down) {
        for (const auto& p : write_csv_files(*channels.front(), name, "", layout))
            written.push_back(p);
        return written;
    }
    // The files of both channels are replaced together, or none of them.
    AtomicFileGroup files;
    for (const auto& channel : channels) {
        const std::string suffix =
            channel == channels.front() && spin != SpinChoice::down ? "_up" : "_down";
        for (const auto& p : add_csv_files(files, *channel, name, suffix, layout))
            written.push_back(p);
    }
    files.commit();
    return written;
}

std::string plot_folder(const std::string& folder, const std::string& out,
                        const PlotRequest& request, const PlotSettings& settings) {
    // Every typed value is checked before the folder is read.
    const PlotSettings s = settings_for(settings, request);
    const BandPlotOptions options = plot_options_for(request);
    const int dpi = dpi_from_entry(request.dpi);
    const LoadResult load = open_and_load(folder, request.window);
    return save_band_figure(load, s, options, out, dpi);
}

std::vector<std::string> csv_folder(const std::string& folder, const std::string& name,
                                    const PlotRequest& request, const PlotSettings& settings) {
    const PlotSettings s = settings_for(settings, request);
    const auto spin = spin_choice_named(request.spin);
    if (!spin) throw Error("spin: \"" + request.spin + "\" is none of both, up or down");
    if (request.csv_layout != "columns" && request.csv_layout != "tidy")
        throw Error("csv layout: \"" + request.csv_layout + "\" is none of columns or tidy");
    const BandCsvLayout layout =
        request.csv_layout == "tidy" ? BandCsvLayout::tidy : BandCsvLayout::columns;
    const ViewOptions view = view_options(s);
    require_dos_sigma(view.sigma);
    auto load = std::make_shared<const LoadResult>(open_and_load(folder, request.window));
    return save_csv_files(load, view, *spin, name, layout);
}

}  // namespace orvalis
