#pragma once
// The controls of the main window: the input panel with the folder's name and the energy
// window, the DOS panel with the DOS choice, the spin channels and the two bands-colouring
// checkboxes, the four buttons, the dpi entry and the plot area with its toolbar, on one grid
// in a scroll area that fills the window. Each control and variable carries the name the
// workflow gives it as its object name ("minE", "TotalDOS", "pDOS_E_var", "load_button",
// "canvas"), by which tests and tools find it; the window reads and sets them through the
// functions below.
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <array>
#include <string>

#include "analysis/load_view.hpp"
#include "session/session.hpp"

class BoolVar;
class ControlsLayout;
class EntryItem;
class FigureCanvas;
class IntVar;
class NavigationToolbar;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLayout;
class QMainWindow;
class QPushButton;
class QRadioButton;

// The DOS choice of the DOS panel's radio buttons (the values of pDOS): the total alone, one
// curve per species or per orbital column, or the projection groups the user writes
// ("Projections...").
enum class DosPanelChoice { total = 1, elemental = 2, orbital = 3, projections = 4 };

class MainControls : public QObject {
    Q_OBJECT
  public:
    // Builds every control on `window`: Load, Plot and both Save buttons disabled, the DOS
    // choice at "Total DOS", the checkboxes unticked; the figure fills the plot area when
    // `fit_to_window`; the Plot button's tooltip names `plot_key`.
    MainControls(QMainWindow* window, bool fit_to_window, const QKeySequence& plot_key,
                 QObject* parent);

    FigureCanvas* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }

    // ---- what the entries and choices hold
    // The texts of the energy entries minE, maxE and Eres, in that order.
    std::array<std::string, 3> energy_texts() const;
    std::string ymax_text() const;      // "maximum DOS"
    std::string set_dpi_text() const;   // "dpi"
    DosPanelChoice dos_choice() const;  // pDOS
    bool elemental_on_bands() const;    // pDOS_E_var
    bool orbital_on_bands() const;      // pDOS_O_var
    // The spin channels chosen in the DOS panel (both while the choice is disabled).
    orvalis::SpinChoice spin_choice() const;
    bool plot_enabled() const;

    // ---- what the window changes
    // Enables and disables the workflow's controls as the session says; Load waits while one
    // runs, and Save while a figure is being saved.
    void apply(const orvalis::Controls& c, bool load_running, bool export_running = false);
    void show_filename(const QString& name);
    // The energy entries and dpi back to their starting values.
    void reset_entries();
    // The DOS choice back to `choice` (a "Projections..." choice given up).
    void set_dos_choice(DosPanelChoice choice);
    void untick_elemental_on_bands();
    void untick_both_on_bands();
    void set_least_size();

  signals:
    void load_clicked();
    void plot_clicked();
    void save_clicked();
    void save_csv_clicked();
    // "Projections..." chosen in the DOS panel; `before` is the choice it replaced.
    void projections_clicked(DosPanelChoice before);

  private:
    void build_panels(QMainWindow* window);
    void build_entries();
    void build_dos_choice();
    void build_buttons(const QKeySequence& plot_key);
    void build_plot_area(bool fit_to_window);
    // The write traces that keep the two bands-colouring checkboxes exclusive.
    void check_orbital();    // on writes of pDOS_E_var
    void check_elemental();  // on writes of pDOS_O_var

    QWidget* central_;
    QGridLayout* grid_;
    QFrame* input_;
    QFrame* output_;
    EntryItem* filename_;
    EntryItem* minE_;
    EntryItem* maxE_;
    EntryItem* Eres_;
    EntryItem* ymax_;
    EntryItem* set_dpi_;
    IntVar* pDOS_;
    BoolVar* pDOS_E_var_;
    BoolVar* pDOS_O_var_;
    QCheckBox* pDOS_E_;
    QCheckBox* pDOS_O_;
    QLabel* spin_label_;
    QComboBox* spin_menu_;
    QPushButton* load_button_;
    QPushButton* plot_button_;
    QPushButton* save_figure_button_;
    QPushButton* save_fig_csv_button_;
    QLayout* save_cell_;
    QLayout* save_csv_cell_;
    FigureCanvas* canvas_;
    NavigationToolbar* toolbar_;
    ControlsLayout* layout_;
};
