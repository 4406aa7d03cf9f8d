// The full figure of the last Load: band structure and DOS.
#include "app/figure_canvas.hpp"
#include "app/main_application.hpp"

void MainApplication::plot(bool save, QString) {
    if (!save) canvas->show_message(QStringLiteral("The band-structure plot is not available in this build yet."));
}
