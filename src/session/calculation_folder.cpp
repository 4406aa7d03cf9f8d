#include "session/calculation_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "analysis/contcar.hpp"
#include "analysis/kpoints_file.hpp"
#include "analysis/vasp_folder.hpp"
#include "common/number_parse.hpp"
#include "common/paths.hpp"
#include "common/text_file.hpp"
#include "common/word_list.hpp"

namespace orvalis {

const std::array<std::string_view, 5>& calculation_file_names() {
    static const std::array<std::string_view, 5> names{"CONTCAR", "KPOINTS", "PROCAR_band",
                                                       "PROCAR_DOS", "POINTS.json"};
    return names;
}

const char* const folder_refused_text =
    "Folder needs to include CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS from VASP and POINTS.json "
    "calculated from this app! Please label them as stated.";

namespace {

const std::string& shown_folder(const std::string& folder) {
    static const std::string here = ".";
    return folder.empty() ? here : folder;
}

}  // namespace

FolderRefused::FolderRefused(std::string folder, std::vector<std::string> missing)
    : Error(Lines{folder_refused_text,
                  shown_name(shown_folder(folder)) + " lacks " + join_words(missing, "and") + "."}),
      folder_(std::move(folder)),
      missing_(std::move(missing)) {}

std::string FolderRefused::detailed_message() const {
    // What a folder as VASP leaves it lacks is named by its kind ("a structure (CONTCAR, ...)").
    const bool vasp = !missing_.empty() && missing_.front().rfind("a ", 0) == 0;
    return format_error_message(
        shown_folder(folder_), 0,
        "lacks " + join_words(missing_, "and") +
            (vasp ? "; a folder as VASP leaves it holds a band run, a DOS run and a structure"
                  : "; a calculation folder holds CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS and "
                    "POINTS.json"));
}

namespace {

// The names of the folder's entries of every kind. Throws orvalis::Error naming the folder when
// it does not exist, is a file, or cannot be listed.
std::set<std::string> listing(const std::string& folder) {
    const std::string path = shown_folder(folder);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        throw Error(path, 0, "no such folder");
    if (!ec && status.type() != std::filesystem::file_type::directory)
        throw Error(path, 0, "is a file, not a folder");
    std::set<std::string> names;
    std::filesystem::directory_iterator it(path, ec), end;
    for (; !ec && it != end; it.increment(ec)) names.insert(it->path().filename().string());
    if (ec) throw Error(path, 0, "cannot list: " + ec.message());
    return names;
}

}  // namespace

OpenedFolder open_calculation_folder(const std::string& folder, const std::string& dos_folder) {
    const std::set<std::string> names = listing(folder);
    if (!dos_folder.empty()) listing(dos_folder);
    // Each file found must be one that can be read: a named pipe, a device, a folder or a link
    // that leads nowhere is named now rather than by a Load that would hang or read for ever.
    for (std::string_view name : calculation_file_names())
        if (names.count(std::string(name))) require_input_file(join_path(folder, name));
    std::vector<std::string> missing;
    for (std::string_view needed : calculation_file_names())
        if (!names.count(std::string(needed))) missing.emplace_back(needed);
    // POINTS.json may be absent when KPOINTS gives the path by itself: a line-mode file, or an
    // explicit list whose high-symmetry points carry labels, as other tools write them.
    if (missing == std::vector<std::string>{"POINTS.json"} &&
        kpoints_gives_path(join_path(folder, "KPOINTS")))
        missing.clear();
    // A folder as VASP leaves it: its band run, the DOS run of the DOS folder (or its own) and
    // a structure. Orvalis' own layout (both PROCAR files) keeps its own rules.
    if (!missing.empty() && (!dos_folder.empty() || !own_layout(folder))) {
        const FolderSources sources = find_sources(folder, dos_folder);
        if (!sources.band.empty() && sources.band != "PROCAR_band") {
            std::vector<std::string> lacking;
            if (sources.dos.empty())
                lacking.push_back(
                    std::string(dos_folder.empty() ? "" : "in the DOS folder ") +
                    "a DOS run (PROCAR_DOS, vasprun.xml, PROCAR, or DOSCAR with EIGENVAL)");
            if (sources.structure.empty())
                lacking.push_back("a structure (CONTCAR, POSCAR or vasprun.xml)");
            if (!lacking.empty()) throw FolderRefused(folder, std::move(lacking));
            missing.clear();
        } else if (!sources.band.empty() && !sources.dos.empty() && !sources.structure.empty()) {
            missing.clear();
        }
        if (missing.empty()) {
            // The structure file names the species; it is read once, by the Load.
            OpenedFolder out;
            out.folder = folder;
            out.name = last_path_component(folder);
            out.dos_folder = dos_folder;
            return out;
        }
    }
    if (!missing.empty()) throw FolderRefused(folder, std::move(missing));
    OpenedFolder out;
    out.species = read_species_names(join_path(folder, "CONTCAR"));
    out.folder = folder;
    out.name = last_path_component(folder);
    return out;
}

EnergyWindow energy_window_of(const EnergyTexts& texts) {
    EnergyWindow w;
    w.lo = require_real(texts.min_energy, "min. Energy / eV");
    w.hi = require_real(texts.max_energy, "max. Energy / eV");
    w.step = require_real(texts.resolution, "Energy resolution / eV");
    require_energy_window(w, texts.resolution);
    return w;
}

std::array<double, 2> energy_limits_of(const EnergyTexts& texts) {
    const double lo = require_real(texts.min_energy, "min. Energy / eV");
    const double hi = require_real(texts.max_energy, "max. Energy / eV");
    return {lo, hi};
}

LoadResult load_folder(const std::string& folder, const std::vector<std::string>& species,
                       const EnergyTexts& texts, const LoadOptions& options) {
    LoadResult r =
        load_electronic_properties(folder, species, energy_window_of(texts), {}, options);
    r.list_energy = texts.texts();
    return r;
}

LoadResult open_and_load(const std::string& folder, const EnergyTexts& texts,
                         const LoadOptions& options) {
    const OpenedFolder opened = open_calculation_folder(folder, options.dos_folder);
    return load_folder(opened.folder, opened.species, texts, options);
}

}  // namespace orvalis
