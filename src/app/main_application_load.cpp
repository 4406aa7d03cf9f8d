// Load: reads the calculation folder accepted by Open File and keeps every result.
#include <QApplication>
#include <QCursor>

#include "analysis/load_pipeline.hpp"
#include "app/main_application.hpp"

namespace {

// The Load blocks the window for up to a few seconds on large PROCAR files: a busy cursor
// says so while it runs.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void MainApplication::load_electronic_properties() {
    // The core returns a complete result or throws: on an error the results of the previous
    // Load stay as they were and Plot keeps its state.
    std::shared_ptr<orvalis::LoadResult> result;
    try {
        BusyCursor busy;
        result = std::make_shared<orvalis::LoadResult>(orvalis::load_electronic_properties(
            foldername.toStdString(), cmp, minE->get_name().toStdString(),
            maxE->get_name().toStdString(), Eres->get_name().toStdString()));
    } catch (const std::exception& e) {
        show_core_error(e);
        return;
    }
    load_completed(std::move(result));
}
