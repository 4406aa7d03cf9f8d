#include "session/calculation_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "analysis/contcar.hpp"
#include "analysis/kpoints_file.hpp"
#include "common/paths.hpp"

namespace orvalis {

const std::array<std::string_view, 5>& calculation_file_names() {
    static const std::array<std::string_view, 5> names{"CONTCAR", "KPOINTS", "PROCAR_band",
                                                       "PROCAR_DOS", "POINTS.json"};
    return names;
}

const char* const folder_refused_text =
    "Folder needs to include CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS from VASP and POINTS.json "
    "calculated from this app! Please label them as stated.";

FolderRefused::FolderRefused(std::string folder, std::vector<std::string> missing)
    : Error(folder_refused_text), folder_(std::move(folder)), missing_(std::move(missing)) {}

std::string FolderRefused::detailed_message() const {
    std::string lacks;
    for (std::size_t i = 0; i < missing_.size(); ++i)
        lacks += (i == 0 ? "" : i + 1 == missing_.size() ? " and " : ", ") + missing_[i];
    return format_error_message(folder_.empty() ? "." : folder_, 0,
                                "lacks " + lacks +
                                    "; a calculation folder holds CONTCAR, KPOINTS, PROCAR_band, "
                                    "PROCAR_DOS and POINTS.json");
}

namespace {

// The names of the folder's entries of every kind; empty when it cannot be listed.
std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) names.insert(it->path().filename().string());
    return names;
}

}  // namespace

OpenedFolder open_calculation_folder(const std::string& folder) {
    const std::set<std::string> names = listing(folder);
    std::vector<std::string> missing;
    for (std::string_view needed : calculation_file_names())
        if (!names.count(std::string(needed))) missing.emplace_back(needed);
    // POINTS.json may be absent when KPOINTS gives the path by itself: a line-mode file, or an
    // explicit list whose high-symmetry points carry labels, as other tools write them.
    if (missing == std::vector<std::string>{"POINTS.json"} &&
        kpoints_gives_path(join_path(folder, "KPOINTS")))
        missing.clear();
    if (!missing.empty()) throw FolderRefused(folder, std::move(missing));
    OpenedFolder out;
    out.species = read_species_names(join_path(folder, "CONTCAR"));
    out.folder = folder;
    out.name = last_path_component(folder);
    return out;
}

LoadResult load_folder(const std::string& folder, const std::vector<std::string>& species,
                       const EnergyWindow& window) {
    return load_electronic_properties(folder, species, window.min_energy, window.max_energy,
                                      window.resolution);
}

LoadResult open_and_load(const std::string& folder, const EnergyWindow& window) {
    const OpenedFolder opened = open_calculation_folder(folder);
    return load_folder(opened.folder, opened.species, window);
}

}  // namespace orvalis
