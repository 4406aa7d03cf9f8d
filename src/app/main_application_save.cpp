// Save: the figure drawn again at 12 x 8 inches into a PNG, PDF, EPS or SVG file.
#include "app/main_application.hpp"
#include "bandplot/figure_export.hpp"

void MainApplication::save_electronic_structure() {
    if (!load_) return;
    // A dpi that cannot be used is said at once, before a name is asked for.
    try {
        orvalis::dpi_from_entry(set_dpi->get_name().toStdString());
    } catch (const std::exception& e) {
        show_core_error(e);
        return;
    }
    QString selected;
    const QString name = choose_save_file(
        QStringLiteral("Save file"),
        QStringLiteral("Portable Network Graphics (*.png);;PDF (*.pdf);;"
                       "Encapsulated Postscript (*.eps);;Scalable Vector Graphics (*.svg)"),
        &selected);
    if (name.isEmpty()) return;
    plot(true, name);
}
