// Edit > Edit Graph: the dialog that edits the plot settings.
#include "app/main_application.hpp"

void MainApplication::Edit_graph() {}
void MainApplication::choose_color() {}
void MainApplication::close_update_graph() {}
