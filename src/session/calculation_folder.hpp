#pragma once
// A calculation folder: the five files Open File looks for, its checks, and the Load of the
// folder with an energy window typed as text, read here into numbers for every front end.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/load_pipeline.hpp"
#include "common/error.hpp"
#include "session/defaults.hpp"

namespace orvalis {

// "CONTCAR", "KPOINTS", "PROCAR_band", "PROCAR_DOS", "POINTS.json": exact names.
const std::array<std::string_view, 5>& calculation_file_names();

// The text of the error box of a folder that lacks one of the five files.
extern const char* const folder_refused_text;

// A folder refused by Open File's check of its listing; what() is folder_refused_text and, on
// a line of its own, which of the files the folder lacks ("run lacks KPOINTS and POINTS.json.").
class FolderRefused : public Error {
  public:
    FolderRefused(std::string folder, std::vector<std::string> missing);
    const std::string& folder() const { return folder_; }
    // The names of the five that the folder lacks, in the order above.
    const std::vector<std::string>& missing() const { return missing_; }
    // The same refusal in the words of a command-line tool: "FOLDER: lacks POINTS.json; a
    // calculation folder holds CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS and POINTS.json".
    std::string detailed_message() const;

  private:
    std::string folder_;
    std::vector<std::string> missing_;
};

// An accepted folder: its path, the name Open File shows (the last path component) and the
// species names of line 6 of its CONTCAR.
struct OpenedFolder {
    std::string folder;
    std::string name;
    std::vector<std::string> species;  // empty for a folder as VASP leaves it: the Load reads them
    std::string dos_folder;            // the DOS run's folder when given
};

// Open File's checks: every one of the five names in the folder's listing (further entries are
// allowed; POINTS.json may be left out when KPOINTS gives the path by itself, as line-mode and
// labelled files of other tools do), then the species names of CONTCAR. Throws FolderRefused when a
// name is missing; orvalis::Error naming the folder when there is no such folder, it is a file or
// it cannot be listed, naming a file of the five that is no regular file (a named pipe, a device,
// a link to nowhere), and naming CONTCAR when its species line cannot be read.
// A folder without both PROCAR files (or with `dos_folder` given) is also accepted as VASP left
// it: a band run (vasprun.xml, PROCAR, EIGENVAL), a DOS run in `dos_folder` or the folder itself,
// and a structure (CONTCAR, POSCAR or vasprun.xml); FolderRefused names what it lacks of these.
OpenedFolder open_calculation_folder(const std::string& folder, const std::string& dos_folder = {});

// The three texts of the energy window, as typed ("min. Energy / eV", "max. Energy / eV",
// "Energy resolution / eV").
struct EnergyTexts {
    std::string min_energy = defaults::min_energy;
    std::string max_energy = defaults::max_energy;
    std::string resolution = defaults::energy_resolution;
    std::array<std::string, 3> texts() const { return {min_energy, max_energy, resolution}; }
};

// The energy window the three texts give, as every front end reads it: each text a number
// (else "min. Energy / eV: \"x\" is not a number"), then the window refused as
// require_energy_window refuses it, the resolution named as typed. Throws orvalis::Error.
EnergyWindow energy_window_of(const EnergyTexts& texts);

// The lower and upper end of the window alone, as a drawing takes them: both texts read as
// numbers, the resolution not at all; the caller checks their order (require_energy_order)
// once its other texts are read. Throws orvalis::Error naming the entry.
std::array<double, 2> energy_limits_of(const EnergyTexts& texts);

// The Load of an accepted folder with the species names found at Open File; `projections`:
// the records keep their full projections, for projection groups. The texts are read
// (energy_window_of) before any file, and kept in the result's list_energy.
LoadResult load_folder(const std::string& folder, const std::vector<std::string>& species,
                       const EnergyTexts& texts, const LoadOptions& options = {});

// Open File's checks and the Load in one go, as orvalis-cli does it.
LoadResult open_and_load(const std::string& folder, const EnergyTexts& texts,
                         const LoadOptions& options = {});

}  // namespace orvalis
