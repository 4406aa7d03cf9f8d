#pragma once
// The main window of Orvalis and its controller, bound to the working session of the
// application layer (orvalis::Session). The session decides what a command does and which
// controls are alive; this class runs the commands of the menus, buttons and dialogs, shows
// their results and errors, and draws the figure. Each job of the window has a class of its own
// that this one builds and holds:
//   MainControls          the panels, entries, DOS choice, buttons and plot area, and their layout
//   MainMenus             the menu bar with Open Recent
//   PlotSettingVariables  the plot settings the figure reads and Edit Graph edits
//   EditGraphDialog       Edit > Edit Graph, while it is open (Top)
//   LoadRunner            the Load on its own thread, with its progress bar and Cancel
//   ExportRunner          Save's figure file on its own thread, with its progress bar and Cancel
//   UserConfiguration     Open Recent, the choosers' folders, fit to window
// Every control and variable carries the name the workflow gives it as its object name, so
// window->findChild<QPushButton*>("load_button") or findChild<DoubleVar*>("size_x") reaches it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "analysis/load_view.hpp"
#include "app/prompts.hpp"
#include "app/user_configuration.hpp"
#include "bandplot/plot_settings.hpp"
#include "session/plot_choices.hpp"
#include "session/session.hpp"

enum class DosPanelChoice;
class EditGraphDialog;
class ExportRunner;
class FullScreenApp;
class KpointsDialog;
class LoadRunner;
class MainControls;
class MainMenus;
class PlotSettingVariables;
class QLabel;
class QMainWindow;

namespace orvalis::figure {
class Figure;
}

class MainApplication : public QObject {
    Q_OBJECT
  public:
    // Builds the whole window on `parent` (title, colours, menus, controls), fills the plot
    // settings and draws the empty plot. `parent` stays reachable as QObject::parent().
    explicit MainApplication(QMainWindow* parent);
    ~MainApplication() override;

    // ---- menu and button commands
    // File > New: the entries, settings, figure and projection checkboxes start again; Load
    // and Plot wait for an Open File. The last Load stays for Plot VASP, Save and Save as .csv,
    // and the status line says so.
    void clear();
    // File > Open File: the folder chooser, then the checks of the folder. Only an accepted
    // folder runs New and becomes the window's folder; a cancelled choice or a refused folder
    // leaves the last Load, its figure, the controls and Filename exactly as they were.
    void open_file();
    // Open File with a folder already chosen (File > Open Recent, a folder dropped on the
    // window): the checks of Open File and, when accepted, New and the folder put first in
    // Open Recent.
    void open_folder(const QString& folder);
    // File > Open DOS Folder: the folder of the DOS run beside the band run opened last (the
    // DOS, its zero of energy and its band edges come from it at the next Load); cancelled, it
    // keeps the one chosen before. Open File forgets it.
    void open_dos_folder();
    // File > Zero at the Fermi Energy: the next Load subtracts the Fermi energy of the DOS run
    // in place of its valence-band maximum (for metals).
    void set_zero_at_fermi_energy(bool on);
    void close_program();  // File > Exit
    void copy_figure();    // Edit > Copy Figure
    // Load: runs on another thread; the window stays responsive, and a Load that takes longer
    // than about half a second shows a progress bar with Cancel in the status line. Its
    // result replaces the last Load when it completes; an error is shown then.
    void load_electronic_properties();
    void plot_electronic_structure();  // Plot, Plot > Plot VASP
    // Save: the figure file is written on another thread; one that takes longer than about
    // half a second shows a progress bar with Cancel in the status line.
    void save_electronic_structure();
    void save_csv_file();  // Save as .csv
    void create_kpoint();  // KPOINTS > Create KPOINTS
    void Edit_graph();     // Edit > Edit Graph
    void welcome();        // Help > Welcome
    void documentary();    // Help > Documentations
    void about();          // Help > About

    // ---- plot settings (defaults file in the working directory) and the empty plot
    void initial_parameters();
    // Writes the settings to "~default.json". Returns false (after saying why) when a size
    // entry does not hold a number or the file cannot be written; the file is then untouched.
    bool default_();
    void create_empty_plot();

    // A Load has finished: the session keeps the results and the controls follow it, and the
    // status line says what the Load found.
    void load_completed(std::shared_ptr<const orvalis::LoadResult> result);

    // ---- the parts of the window
    // The working session: folder, species (cmp), last Load and the enabled controls.
    const orvalis::Session& session() const { return session_; }
    // The modal boxes and choosers (tests replace them so nothing blocks).
    Prompts& prompts() { return prompts_; }
    const MainControls& controls() const { return *controls_; }
    PlotSettingVariables& settings() const { return *settings_; }
    LoadRunner& loader() const { return *loader_; }
    ExportRunner& exporter() const { return *exporter_; }
    UserConfiguration& configuration() const { return *configuration_; }
    // The Edit Graph dialog while it is open, else null.
    EditGraphDialog* Top() const;
    // The KPOINTS dialog while it exists, else null.
    KpointsDialog* kpoints_window() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using FileKind = UserConfiguration::FileKind;
    void install_default_prompts();
    void build_status_line();
    // Enables and disables the workflow's controls as the session says.
    void apply_controls();
    // The energy entries as the session reads them.
    orvalis::EnergyTexts typed_window() const;
    // The request of a drawing from the entries and the DOS panel, in the words orvalis-cli
    // builds it from its options; the projection groups come from the settings instead.
    orvalis::PlotRequest plot_request() const;
    // Open File's checks on a chosen folder ("" when the chooser was cancelled).
    void accept_folder(const QString& chosen);
    // New's steps on the window (the session's are Session::clear): a running Load given up,
    // settings and entries read again, the empty plot, both projection checkboxes unticked.
    void reset_view();
    // Starts a Load of the typed window; `then` runs after it completed (not after an error
    // or Cancel).
    void start_load(std::function<void()> then);
    // The full figure, shown or saved, after the question about a changed energy window.
    void plot(bool save = false, QString filename = {});
    // Draws (or saves) the last Load with the entries as they are.
    void draw(bool save, const QString& filename_to_save);
    // "Projections..." of the DOS panel: asks for the groups, checks them against the last
    // Load and keeps them; a refused or cancelled text restores the DOS choice `before`.
    void choose_projections(DosPanelChoice before);
    // The view the CSV files and figure take: the settings' own, with the projection groups
    // when the DOS panel chooses them.
    orvalis::ProjectionGroups chosen_groups(const orvalis::LoadResult& load,
                                            const orvalis::PlotSettings& settings) const;
    // Forgets the figure shown before a new drawing; the canvas widget stays and is given the
    // new figure.
    void remove_plot_widget();
    // Edit Graph's Save/Close: the full plot after a Load since the last Open File or New,
    // the empty plot otherwise.
    void redraw_after_edit();
    void say(const QString& text);  // the status line
    // Shows an error of the core in the error box.
    void show_core_error(const std::exception& e);

    QMainWindow* window_;
    Prompts prompts_;
    orvalis::Session session_;
    UserConfiguration* configuration_;
    MainMenus* menus_;
    FullScreenApp* app_;
    PlotSettingVariables* settings_;
    MainControls* controls_;
    QLabel* status_line_;  // what the last Load found, what was written last
    LoadRunner* loader_;
    ExportRunner* exporter_;
    std::shared_ptr<orvalis::figure::Figure> fig_;
    QPointer<EditGraphDialog> Top_;
    QPointer<KpointsDialog> kpoints_window_;
    bool closing_ = false;
    QString last_defaults_problem_;
    QString dos_folder_;  // the DOS run's folder; empty: the opened folder itself
    bool zero_at_fermi_energy_ = false;
    // The kind of file the next chooser is for, so it starts where that kind was used last.
    FileKind chooser_kind_ = FileKind::calculation;
};
