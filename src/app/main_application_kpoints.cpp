// KPOINTS > Create KPOINTS: the dialog that lists a lattice's path and writes KPOINTS.
#include "app/main_application.hpp"

void MainApplication::create_kpoint() {}
