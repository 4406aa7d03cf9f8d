#pragma once
// The main window of Orvalis: its menus, the input panel, the DOS choice, the four buttons and
// the plot area, bound to the working session of the application layer (orvalis::Session).
// The session decides what a command does and which controls are alive; this class builds the
// widgets, turns their events into session calls, shows the results and errors, and keeps the
// setting variables the Edit Graph dialog edits.
#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/load_view.hpp"
#include "app/entry_item.hpp"
#include "app/full_screen_app.hpp"
#include "app/variables.hpp"
#include "bandplot/plot_settings.hpp"
#include "session/session.hpp"

class FigureCanvas;
class NavigationToolbar;
class QAction;
class QComboBox;
class QGridLayout;
class QLayout;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSettings;
class QTimer;

namespace orvalis::figure {
class Figure;
}

class MainApplication : public QObject {
    Q_OBJECT
  public:
    // Builds the whole window on `parent` (title, colours, menus, controls), fills the plot
    // settings and draws the empty plot.
    explicit MainApplication(QMainWindow* parent);
    ~MainApplication() override;

    // ---- menu and button commands
    void clear();      // File > New
    void open_file();  // File > Open File
    // Open File with a folder already chosen (File > Open Recent, a folder dropped on the
    // window): New, the checks of Open File, and the folder put first in Open Recent.
    void open_folder(const QString& folder);
    void close_program();  // File > Exit
    void copy_figure();    // Edit > Copy Figure
    // Load: runs on another thread; the window stays responsive, and a Load that takes longer
    // than about half a second shows a progress bar with Cancel in the status line. Its
    // result replaces the last Load when it completes; an error is shown then.
    void load_electronic_properties();
    void plot_electronic_structure();                     // Plot, Plot > Plot VASP
    void plot(bool save = false, QString filename = {});  // the full figure, shown or saved
    void save_electronic_structure();                     // Save
    void save_csv_file();                                 // Save as .csv
    void create_kpoint();                                 // KPOINTS > Create KPOINTS
    void Edit_graph();                                    // Edit > Edit Graph
    void welcome();                                       // Help > Welcome
    void documentary();                                   // Help > Documentations
    void about();                                         // Help > About

    // ---- plot settings (defaults file in the working directory)
    void initial_parameters();
    // Writes the settings to "~default.json". Returns false (after saying why) when a size
    // entry does not hold a number or the file cannot be written; the file is then untouched.
    bool default_();
    // The settings as the figure reads them. Throws orvalis::Error naming the dialog entry
    // whose text is not a usable number.
    orvalis::PlotSettings plot_settings() const;

    // ---- figure
    void create_empty_plot();
    // Forgets the figure shown before a new drawing; the canvas widget stays and is given the
    // new figure.
    void remove_plot_widget();

    // ---- Edit Graph dialog commands
    void choose_color();
    void close_update_graph();

    // ---- checkbox traces
    void check_orbital();    // on writes of pDOS_E_var
    void check_elemental();  // on writes of pDOS_O_var

    // A Load has finished: the session keeps the results and the controls follow it, and the
    // status line says what the Load found.
    void load_completed(std::shared_ptr<const orvalis::LoadResult> result);

    // ---- the Load running on another thread
    bool load_running() const { return running_load_ != nullptr; }
    // Gives up the running Load: its result is never used and the last Load stays as it was.
    void cancel_load();
    // Waits (handling events) until the running Load has ended and its result was taken;
    // false when it still runs after `timeout_ms`.
    bool wait_for_load(int timeout_ms = 120000);
    // How long a Load runs before its progress bar shows.
    int progress_delay_ms = 500;

    // The spin channels chosen in the DOS panel (both while the choice is disabled).
    orvalis::SpinChoice spin_choice() const;

    // ---- folders remembered in the user's configuration (not the working directory)
    // The calculation folders opened last, newest first (File > Open Recent).
    QStringList recent_folders() const;
    // Where the chooser of each kind of file starts: the folder last used for that kind.
    enum class FileKind { calculation, figure, csv, kpoints };
    QString start_folder(FileKind kind) const;
    void remember_folder(FileKind kind, const QString& folder);

    // Shows an error of the core in the error box.
    void show_core_error(const std::exception& e);

    // ---- seams for modal boxes and choosers (tests replace them so nothing blocks)
    std::function<QString()> choose_folder;  // "" when cancelled
    // Title, filter list ("PNG (*.png);;..."), the selected filter (out). "" when cancelled.
    std::function<QString(const QString&, const QString&, QString*)> choose_save_file;
    std::function<void(const QString&)> show_error;  // error box with no title of its own
    std::function<bool(const QString&, const QString&)> ask_yes_no;     // title, text
    std::function<bool(const QString&, const QString&)> ask_ok_cancel;  // title, text
    std::function<std::optional<QColor>(const QColor&)> choose_colour;  // nullopt: cancelled
    std::function<void()> quit_program;

    // The working session: folder, species, last Load and the enabled controls.
    orvalis::Session session;
    // The user's configuration (Open Recent, the choosers' folders).
    std::unique_ptr<QSettings> user_settings;

    // ---- the window
    QMainWindow* parent;
    QWidget* central;
    QGridLayout* grid;
    QFont font_window;
    QFrame* input;
    QFrame* output;
    QLabel* label_input;
    QLabel* label_pDOS;
    FullScreenApp* app;

    // ---- plot settings: one variable per setting of the settings tables, in their order;
    // the named members below point into them.
    std::vector<DoubleVar*> number_vars;  // the sizes and geometry values (entry texts)
    std::vector<BoolVar*> switch_vars;    // the display switches
    DoubleVar* font_size_band_x;
    DoubleVar* font_size_band_y;
    DoubleVar* font_size_band_ticks;
    DoubleVar* font_size_band_energy;
    DoubleVar* font_size_DOS_x;
    DoubleVar* font_size_DOS_y;
    DoubleVar* font_size_DOS_number;
    DoubleVar* size_x;
    DoubleVar* size_y;
    DoubleVar* size_x_space;
    DoubleVar* size_x_length;
    DoubleVar* size_y_space;
    DoubleVar* size_y_length;
    BoolVar* label_energy_var;
    BoolVar* label_ticks_var;
    BoolVar* label_DOS_var;
    BoolVar* label_energy_DOS_var;
    BoolVar* grid_energy_var;
    BoolVar* grid_DOS_var;
    BoolVar* ticks_energy_var;
    BoolVar* ticks_wavevector_var;
    BoolVar* ticks_energy_DOS_var;
    BoolVar* ticks_DOS_var;
    // The figure options beyond the display switches, as Edit Graph edits them.
    StringVar* kaxis_var;      // "counts" or "distance"
    StringVar* dos_mode_var;   // "histogram" or "smeared"
    DoubleVar* dos_sigma_var;  // eV, the entry text
    BoolVar* dos_scale_auto_var;
    StringVar* panels_var;  // "both", "bands" or "dos"
    QStringList font_options;
    StringVar* initial_font;
    QStringList color_2plot_options;
    StringVar* initial_color_2plot;
    // Band colour and its swatch text.
    std::array<double, 3> color{0, 0, 0};
    // Which components stand as whole numbers in the defaults file (see PlotSettings).
    std::array<bool, 3> color_whole{true, true, true};
    QString hx = QStringLiteral("#000000");

    // ---- input panel, DOS choice and buttons
    EntryItem* filename;
    EntryItem* minE;
    EntryItem* maxE;
    EntryItem* Eres;
    EntryItem* ymax;
    EntryItem* set_dpi;
    IntVar* pDOS;  // 1 total, 2 elemental, 3 orbital
    BoolVar* pDOS_E_var;
    BoolVar* pDOS_O_var;
    QLabel* DOS_label;
    QRadioButton* TotalDOS;
    QRadioButton* partialDOS;
    QRadioButton* orbitalDOS;
    QCheckBox* pDOS_E;
    QCheckBox* pDOS_O;
    QLabel* spin_label;    // "Spin channels"
    QComboBox* spin_menu;  // both, up, down
    QPushButton* load_button;
    QPushButton* plot_button;
    QPushButton* save_figure_button;
    QPushButton* save_fig_csv_button;

    // ---- plot area
    std::shared_ptr<orvalis::figure::Figure> fig;
    FigureCanvas* canvas = nullptr;
    QWidget* plot_widget = nullptr;  // the canvas's widget in the grid
    NavigationToolbar* toolbar = nullptr;

    // ---- menus and the status line
    QAction* new_action;
    QAction* open_action;
    QMenu* recent_menu;
    QAction* exit_action;
    QAction* edit_graph_action;
    QAction* copy_figure_action;
    QAction* kpoints_action;
    QAction* plot_action;
    QAction* enlarge_action;
    QAction* shrink_action;
    QAction* actual_size_action;
    QAction* welcome_action;
    QAction* documentations_action;
    QAction* about_action;
    QLabel* status_line;  // what the last Load found, what was written last
    QLabel* load_progress_label;
    QProgressBar* load_progress;
    QPushButton* cancel_load_button;

    // ---- dialogs
    QPointer<QDialog> Top;             // Edit Graph
    QPointer<QFrame> frame;            // its colour swatch
    QPointer<QDialog> kpoints_window;  // KPOINTS dialog
    // The Edit Graph entry of each size setting while the dialog is open.
    std::vector<std::pair<DoubleVar*, QPointer<QLineEdit>>> dialog_entries;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct RunningLoad;
    // Starts a Load of the typed window; `then` runs after it completed (not after an error
    // or Cancel).
    void start_load(std::function<void()> then);
    void finish_load(const std::shared_ptr<RunningLoad>& run);
    void end_load_progress();
    void show_load_progress();
    // Draws (or saves) the last Load with the entries as they are.
    void draw(bool save, const QString& filename_to_save);
    void rebuild_recent_menu();
    // Open File's checks on a chosen folder ("" when the chooser was cancelled).
    void accept_folder(const QString& chosen);
    void say(const QString& text);  // the status line
    void install_default_seams();
    void build_status_line();
    void build_panels();
    void build_menus();
    void build_setting_variables();
    void build_entries();
    void build_dos_choice();
    void build_buttons();
    void build_plot_area();
    void place_spare_height();
    // Lays the controls out for the width the window gives them: the plot area beside the
    // panels with the export controls beside its toolbar, or in a column of its own.
    void arrange_controls();
    void set_plot_column(bool on);
    void set_least_size();
    // Whether any two controls of the main window cover each other.
    bool controls_overlap() const;
    // Enables and disables the workflow's controls as the session says.
    void apply_controls();
    // The energy entries as the session reads them.
    orvalis::EnergyWindow typed_window() const;
    void apply_stored_settings(const orvalis::StoredSettings& stored);
    // Whether every size entry of Edit Graph holds a usable value; otherwise says which does
    // not and what to do `then` ("press Save/Close again.").
    bool edit_graph_entries_usable(const QString& then);
    // The plot column of a narrower window (null beside the panels) and the cells that move
    // into it.
    QGridLayout* plot_column_ = nullptr;
    QLayout* canvas_cell_ = nullptr;
    QLayout* toolbar_cell_ = nullptr;
    QLayout* save_cell_ = nullptr;
    QLayout* save_csv_cell_ = nullptr;
    // The widest width at which the controls beside the panels were seen to cover each other.
    int widest_overlap_ = 0;
    bool arranging_ = false;
    bool closing_ = false;
    QString last_defaults_problem_;
    std::shared_ptr<RunningLoad> running_load_;
    QTimer* progress_timer_ = nullptr;
    // The kind of file the next chooser is for, so it starts where that kind was used last.
    FileKind chooser_kind_ = FileKind::calculation;
};
