// Save as .csv: the DOS and band numbers of the last Load as two CSV files.
#include "app/main_application.hpp"

void MainApplication::save_csv_file() {}
