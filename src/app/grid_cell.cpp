/*
 * Wraps a widget in a one-item box layout and adds that to the grid, which gives each cell its own
 * margins. Placing returns the layout, the handle that removal takes. Both lookups see into nested
 * layouts, so wrapped widgets are found like direct ones.
 */
#include "app/grid_cell.hpp"

#include <QHBoxLayout>
#include <QLabel>

QLayout* place_in_grid(QGridLayout* grid, QWidget* widget, const CellPlacement& where) {
    // Captions are never squeezed below their text; the inner width comes on top.
    if (qobject_cast<QLabel*>(widget) || where.ipadx > 0 || where.ipady > 0) {
        // A hint 50 wide with ipadx 10 gives a minimum width of 70; a larger minimum set earlier
        // is the starting point instead.
        const QSize natural = widget->sizeHint().expandedTo(widget->minimumSize());
        const QSize wanted(natural.width() + 2 * where.ipadx, natural.height() + 2 * where.ipady);
        widget->setMinimumSize(wanted);
        // The maximum is never lowered here, only raised where the new minimum would exceed it.
        widget->setMaximumSize(widget->maximumSize().expandedTo(wanted));
    }
    auto* cell = new QHBoxLayout;
    cell->setContentsMargins(where.padx, where.pady_top, where.padx, where.pady_bottom);
    cell->setSpacing(0);
    cell->addWidget(widget, 0, where.align);
    grid->addLayout(cell, where.row, where.column, where.rowspan, where.columnspan);
    return cell;
}

void remove_from_grid(QGridLayout* grid, QLayout* cell) {
    if (!cell) return;
    grid->removeItem(cell);
    // The widget stays a child of the grid's window; only its cell goes away.
    while (QLayoutItem* item = cell->takeAt(0)) delete item;
    // removeItem only detached the cell, so it is freed here; the caller's pointer is dead
    // afterwards.
    delete cell;
}

GridPosition grid_position(QGridLayout* grid, const QWidget* widget) {
    GridPosition pos;
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* item = grid->itemAt(i);
        bool holds = item->widget() == widget;
        if (!holds && item->layout()) {
            QLayout* inner = item->layout();
            for (int j = 0; j < inner->count() && !holds; ++j)
                holds = inner->itemAt(j)->widget() == widget;
        }
        if (holds) {
            // The index is the outer item's, so a wrapped widget reports its cell's row and spans.
            grid->getItemPosition(i, &pos.row, &pos.column, &pos.rowspan, &pos.columnspan);
            return pos;
        }
    }
    return pos;
}

namespace {
void collect_widgets(QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget()) out << item->widget();
        if (item->layout()) collect_widgets(item->layout(), out);
    }
}
}  // namespace

QList<QWidget*> widgets_in_grid(QGridLayout* grid) {
    QList<QWidget*> out;
    collect_widgets(grid, out);
    return out;
}
