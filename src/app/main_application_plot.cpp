// The full figure of the last Load: band structure and DOS, shown in the plot area or saved.
#include <QString>
#include <array>
#include <string>

#include "analysis/load_pipeline.hpp"
#include "app/figure_canvas.hpp"
#include "app/main_application.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/figure_export.hpp"
#include "figure/figure.hpp"

namespace {

const char* const new_range_title = "New energy range!";
const char* const new_range_text =
    "You have changed minimum energy, maximum energy, or the resolution. You need to load first "
    "the new data. Do you want to load the data?";

}  // namespace

void MainApplication::plot(bool save, QString filename) {
    if (!load_) return;

    // The histograms were built for the energy entries of the last Load; the entries are
    // compared as texts, so "5.0" in place of "5" also counts as a change.
    const std::array<std::string, 3> typed{minE->get_name().toStdString(),
                                           maxE->get_name().toStdString(),
                                           Eres->get_name().toStdString()};
    if (typed != load_->list_energy &&
        ask_yes_no(QString::fromLatin1(new_range_title), QString::fromLatin1(new_range_text))) {
        const auto before = load_;
        load_electronic_properties();
        // A Load that failed has said why; drawing the old data now would pass it off as new.
        if (load_ == before) return;
    }

    try {
        const orvalis::PlotSettings settings = plot_settings();
        const orvalis::BandPlotOptions options = orvalis::band_plot_options_from_entries(
            typed[0], typed[1], ymax->get_name().toStdString(), pDOS->get(), pDOS_E_var->get(),
            pDOS_O_var->get());
        if (save) {
            // Drawn anew at 12 x 8 inches into the file; the plot area keeps its figure.
            const int dpi = orvalis::dpi_from_entry(set_dpi->get_name().toStdString());
            orvalis::BandPlot saved = orvalis::build_band_plot(*load_, settings, options);
            orvalis::save_figure_file(*saved.fig, filename.toStdString(), dpi);
            return;
        }
        orvalis::BandPlot shown = orvalis::build_band_plot(*load_, settings, options);
        fig = shown.fig;
        canvas->set_figure(fig);
    } catch (const std::exception& e) {
        show_core_error(e);
        if (!save) {
            fig.reset();
            canvas->show_message(QStringLiteral("The plot cannot be drawn: ") +
                                 QString::fromStdString(e.what()) + QStringLiteral("."));
        }
    }
}
