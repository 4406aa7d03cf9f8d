// Save as .csv: the DOS and band numbers of the last Load as two CSV files.
#include "analysis/csv_export.hpp"
#include "app/main_application.hpp"

void MainApplication::save_csv_file() {
    if (!load_) return;  // the button is enabled only after a plot of a Load
    const QString name = choose_save_file(QStringLiteral("Save file"),
                                          QStringLiteral("CSV (Comma delimited) (*.csv)"), nullptr);
    if (name.isEmpty()) return;
    // NAME_DOS.csv, then NAME_Band.csv, each written whole under a temporary name and renamed;
    // the numbers and species names are those kept with the last Load.
    try {
        orvalis::write_csv_files(*load_, name.toStdString());
    } catch (const std::exception& e) {
        show_core_error(e);
    }
}
