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
    // A cancelled choice and a refused folder change nothing: the folder, its Load, the
    // controls and Filename stay as they were. Only an accepted folder starts anew (New).
    if (chosen.empty()) return {Opened::cancelled, {}};
    OpenedFolder opened;
    try {
        opened = open_calculation_folder(chosen);
    } catch (const FolderRefused& e) {
        return {Opened::refused, refusal_message(e)};
    } catch (const std::exception& e) {
        return {Opened::refused, e.what()};
    }
    loaded_since_open_ = false;
    clear();
    foldername_ = chosen;
    filename_ = std::move(opened.name);
    cmp_ = std::move(opened.species);
    controls_.load = true;
    return {Opened::accepted, {}};
}

std::string Session::refusal_message(const FolderRefused& refused) {
    // The refusal's own text holds the error box's sentence and, on a line of its own, the
    // files the folder lacks.
    return refused.what();
}

LoadResult Session::run_load(const EnergyTexts& window) const {
    return load_folder(foldername_, cmp_, window);
}

LoadJob Session::load_job(const EnergyTexts& window) const {
    LoadJob job;
    job.folder = foldername_;
    job.species = cmp_;
    job.window = window;
    return job;
}

void Session::load_completed(std::shared_ptr<const LoadResult> result) {
    load_ = std::move(result);
    // A Load always reads the folder accepted last (an accepted Open File gives up a Load
    // still running).
    loaded_filename_ = filename_;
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

bool Session::window_changed(const EnergyTexts& typed) const {
    return load_ && typed.texts() != load_->list_energy;
}

}  // namespace orvalis
