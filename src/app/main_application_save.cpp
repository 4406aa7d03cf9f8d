// Save: the figure drawn again at 12 x 8 inches into a PNG, PDF, EPS or SVG file.
#include "app/main_application.hpp"

void MainApplication::save_electronic_structure() {}
