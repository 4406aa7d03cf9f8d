// Load: reads the calculation folder accepted by Open File and keeps every result.
#include "analysis/load_pipeline.hpp"
#include "app/main_application.hpp"

void MainApplication::load_electronic_properties() {
    try {
        auto result = std::make_shared<orvalis::LoadResult>(orvalis::load_electronic_properties(
            foldername.toStdString(), cmp, minE->get_name().toStdString(),
            maxE->get_name().toStdString(), Eres->get_name().toStdString()));
        load_completed(std::move(result));
    } catch (const std::exception& e) {
        show_core_error(e);
    }
}
