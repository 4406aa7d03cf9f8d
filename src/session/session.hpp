#pragma once
// The state of one working session of the main window, without the toolkit: the calculation
// folder accepted last, its species, the results of the last Load, and which controls of the
// workflow are enabled. The main window binds its widgets to this state and shows its errors;
// the rules of when a control comes alive live here alone.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/load_pipeline.hpp"
#include "session/calculation_folder.hpp"
#include "session/load_job.hpp"

namespace orvalis {

// The enabled state of the workflow's controls (menus are always enabled).
struct Controls {
    bool load = false;
    bool plot = false;
    bool elemental_on_bands = false;  // the checkbox "Elemental DOS on Electronic Band Structure"
    bool orbital_on_bands = false;    // "Orbital DOS on Electronic Band Structure"
    bool save = false;                // Save and Save as .csv
    // The spin choice of the DOS panel (both / up / down): alive while the last Load holds two
    // spin channels, whatever New or Open File did since, as Save and Plot VASP still use it.
    bool spin = false;
    bool operator==(const Controls&) const = default;
};

class Session {
  public:
    // How an Open File ended.
    enum class Opened { cancelled, refused, accepted };

    const Controls& controls() const { return controls_; }
    // The folder accepted at the last Open File ("" at start).
    const std::string& foldername() const { return foldername_; }
    // What the Filename entry shows: the last path component of the folder accepted last.
    const std::string& filename() const { return filename_; }
    // The species names of the folder accepted last.
    const std::vector<std::string>& cmp() const { return cmp_; }
    // The results of the last completed Load; null before the first.
    const std::shared_ptr<const LoadResult>& last_load() const { return load_; }
    // A Load has completed since the last Open File.
    bool loaded_since_open() const { return loaded_since_open_; }
    // The Filename of the folder the last Load read ("" before the first Load).
    const std::string& loaded_filename() const { return loaded_filename_; }

    // File > New: Load, Plot and both projection checkboxes disabled; Save and Save as .csv,
    // the folder, the species and the last Load stay.
    void clear();

    // The plot settings were read again (at start and on File > New): both projection
    // checkboxes are disabled until the next Load.
    void disable_projections();

    // File > Open File with the folder the chooser gave ("" when cancelled): the checks of
    // open_calculation_folder first; only an accepted folder runs New and becomes the folder of
    // the session (Load enabled). A cancelled choice or a refused folder leaves the session
    // exactly as it was, the last Load and its controls included. `message` is what the error
    // box shows when refused.
    struct OpenOutcome {
        Opened opened = Opened::cancelled;
        std::string message;
    };
    OpenOutcome open_file(const std::string& chosen);
    // The error box's text for a folder that lacks some of the five files: the refusal's
    // sentence, then a line naming the files missing.
    static std::string refusal_message(const FolderRefused& refused);

    // The Load of the folder accepted last. Does not change the session: the caller hands the
    // result to load_completed (so the Load may run on another thread).
    LoadResult run_load(const EnergyTexts& window) const;
    // The same Load as a job that holds its own copies of the folder, species and window, to
    // run on another thread while the session goes on (LoadJob::run).
    LoadJob load_job(const EnergyTexts& window) const;
    // A Load has completed: its results replace the last ones; Load and Plot are enabled, and
    // each projection checkbox when its count is 2 or 3 (never disabled here); the spin choice
    // when it holds two spin channels (disabled otherwise).
    void load_completed(std::shared_ptr<const LoadResult> result);

    // Plot and Plot > Plot VASP act only on a Load completed since the last Open File.
    bool plot_acts() const;
    // Plot or Plot VASP: when it acts, Save and Save as .csv become enabled (and stay so).
    // Returns whether it acts.
    bool plot();

    // Whether the energy entries differ, as texts, from those of the last Load (the question
    // of a new energy range).
    bool window_changed(const EnergyTexts& typed) const;

  private:
    Controls controls_;
    std::string foldername_;
    std::string filename_;
    std::vector<std::string> cmp_;
    std::shared_ptr<const LoadResult> load_;
    std::string loaded_filename_;
    bool loaded_since_open_ = false;
};

}  // namespace orvalis
