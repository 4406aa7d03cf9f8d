#include "session/session.hpp"

namespace orvalis {

void Session::clear() {
    const Controls before = controls_;
    controls_ = Controls{};
    controls_.save = before.save;
    controls_.spin = before.spin;
}

void Session::disable_projections() {
    controls_.elemental_on_bands = false;
    controls_.orbital_on_bands = false;
}

Session::OpenOutcome Session::open_file(const std::string& chosen) {
    loaded_since_open_ = false;
    clear();
    foldername_ = chosen;
    if (chosen.empty()) return {Opened::cancelled, {}};
    try {
        OpenedFolder opened = open_calculation_folder(chosen);
        filename_ = std::move(opened.name);
        cmp_ = std::move(opened.species);
    } catch (const std::exception& e) {
        return {Opened::refused, e.what()};
    }
    controls_.load = true;
    return {Opened::accepted, {}};
}

LoadResult Session::run_load(const EnergyWindow& window) const {
    return load_folder(foldername_, cmp_, window);
}

LoadJob Session::load_job(const EnergyWindow& window) const { return {foldername_, cmp_, window}; }

void Session::load_completed(std::shared_ptr<const LoadResult> result) {
    load_ = std::move(result);
    loaded_since_open_ = true;
    controls_.load = true;
    controls_.plot = true;
    auto usable = [](std::size_t n) { return n == 2 || n == 3; };
    if (usable(load_->species.size())) controls_.elemental_on_bands = true;
    if (usable(load_->Band.no())) controls_.orbital_on_bands = true;
    controls_.spin = load_->spin_down != nullptr;
}

bool Session::plot_acts() const { return !foldername_.empty() && loaded_since_open_ && load_; }

bool Session::plot() {
    if (!plot_acts()) return false;
    controls_.save = true;
    return true;
}

bool Session::window_changed(const EnergyWindow& typed) const {
    return load_ && typed.texts() != load_->list_energy;
}

}  // namespace orvalis
