#pragma once
// Placing a control in a cell of a grid layout the way the windows of Orvalis are laid out:
// outer spacing around the control (left/right and above/below), extra inner width on each
// side, and the control kept at its natural size, centred in its cell unless told otherwise.
#include <QGridLayout>
#include <QWidget>

struct CellPlacement {
    int row = 0;
    int column = 0;
    int rowspan = 1;
    int columnspan = 1;
    int padx = 0;         // pixels left and right of the control
    int pady_top = 0;     // pixels above
    int pady_bottom = 0;  // pixels below
    int ipadx = 0;        // pixels added to the control's width on each side
    int ipady = 0;        // pixels added to the control's height above and below
    Qt::Alignment align = Qt::AlignCenter;
};

// Puts `widget` into `grid` as `where` says and returns the small layout that holds it
// (needed to take the control out again). The widget's minimum size grows by the inner width.
QLayout* place_in_grid(QGridLayout* grid, QWidget* widget, const CellPlacement& where);

// Takes a cell made by place_in_grid out of `grid` again; the widget itself stays alive.
void remove_from_grid(QGridLayout* grid, QLayout* cell);

// Row, column, row span and column span of the cell that holds `widget`, directly or inside a
// cell made by place_in_grid; {-1, -1, 0, 0} when the grid does not hold it.
struct GridPosition {
    int row = -1, column = -1, rowspan = 0, columnspan = 0;
};
GridPosition grid_position(QGridLayout* grid, const QWidget* widget);

// The widgets `grid` holds, directly or inside the layouts it holds, in its order.
QList<QWidget*> widgets_in_grid(QGridLayout* grid);
