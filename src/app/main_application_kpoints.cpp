// KPOINTS > Create KPOINTS: the dialog that lists a lattice's path and writes KPOINTS.
#include "app/kpoints_dialog.hpp"
#include "app/main_application.hpp"

void MainApplication::create_kpoint() {
    // The dialog is modal; should it still be open, bring it to the front instead of a second.
    if (kpoints_window) {
        kpoints_window->raise();
        kpoints_window->activateWindow();
        return;
    }
    auto* dialog = new KpointsDialog(parent);
    // The folder chooser and the error box go through the main window's seams.
    dialog->choose_folder = [this] { return choose_folder(); };
    dialog->show_error = [this](const QString& text) { show_error(text); };
    kpoints_window = dialog;
    dialog->create_kpoint();
}
