#pragma once
// Where the plot area and the export controls of the main window stand, for the width the
// window gives them: the canvas beside the panels with the dpi entry and the Save buttons beside
// its toolbar, or, in a window too narrow for that, all of them in a column of their own beside
// the panels. Also where the window's spare height goes, and the least size of the controls
// before the window scrolls them.
#include <QObject>

#include "app/grid_cell.hpp"

class EntryItem;
class FigureCanvas;
class NavigationToolbar;
class QPushButton;

// The cells of the main window's grid this layout works with.
namespace main_grid {
// The input panel's last row (empty: the height a fitted plot area beside the panels needs
// beyond them) and the empty row under everything (the rest of the window's height).
inline constexpr int panel_last_row = 8;
inline constexpr int spare_row = 18;
// In a window wide enough for the export controls (dpi, Save, Save as .csv) beside the
// toolbar: the canvas beside the panels, the toolbar under it, the export controls to its right.
inline constexpr int dpi_row = 14, dpi_column = 8;
inline const CellPlacement canvas_beside_panels{1, 3, 13, 11, 0, 0, 0, 0, 0, {}};
inline const CellPlacement toolbar_under_canvas{14, 3, 1, 4, 0,
                                                0,  0, 0, 0, Qt::AlignLeft | Qt::AlignVCenter};
inline const CellPlacement save_beside_toolbar{14, 9, 1, 2, 0, 10, 10, 28, 0};
inline const CellPlacement save_csv_under_save{15, 9, 1, 2, 0, 10, 10, 4, 0};
}  // namespace main_grid

class ControlsLayout : public QObject {
    Q_OBJECT
  public:
    // The controls it moves, placed beside the panels (see main_grid) with these cells.
    struct Pieces {
        QWidget* central;  // the widget holding the grid, inside the window's scroll area
        QGridLayout* grid;
        QWidget* input;   // the panels: the ground the controls stand on
        QWidget* output;  //
        FigureCanvas* canvas;
        QLayout* canvas_cell;
        NavigationToolbar* toolbar;
        QLayout* toolbar_cell;
        QPushButton* save;
        QLayout* save_cell;
        QPushButton* save_csv;
        QLayout* save_csv_cell;
        EntryItem* dpi;
    };
    // Gives the grid its spare row and column, tells the canvas how much height it may grow
    // into, and follows the size of `central` from now on.
    ControlsLayout(const Pieces& pieces, QObject* parent);

    // Where the window's height beyond the controls goes: to the plot area when the figure is
    // fitted to the window, otherwise to an empty row under everything.
    void place_spare_height();
    // The least size the controls take before the window scrolls them.
    void set_least_size();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void set_plot_column(bool on);
    // Whether any two controls of the main window cover each other.
    bool controls_overlap() const;
    // Lays the controls out for the width the window gives them.
    void arrange_controls();

    Pieces p_;
    // The plot column of a narrower window (null beside the panels).
    QGridLayout* plot_column_ = nullptr;
    // The widest width at which the controls beside the panels were seen to cover each other.
    int widest_overlap_ = 0;
    bool arranging_ = false;
};
