#include "app/controls_layout.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <algorithm>

#include "app/entry_item.hpp"
#include "app/figure_canvas.hpp"

namespace {

// In a narrower window, a column of its own beside the panels: the canvas, the toolbar under
// it, the dpi entry with Save under the toolbar, Save as .csv under Save, and a last row for
// the rest of the height.
const CellPlacement canvas_in_column{0, 0, 1, 4, 0, 0, 0, 0, 0, {}};
const CellPlacement toolbar_in_column{1, 0, 1, 3, 0, 0, 0, 0, 0, Qt::AlignLeft | Qt::AlignVCenter};
const int column_dpi_row = 2, column_dpi_column = 1;
const CellPlacement save_in_column{2, 2, 1, 1, 0, 10, 10, 28, 0};
const CellPlacement save_csv_in_column{3, 2, 1, 1, 0, 10, 10, 4, 0};
const int column_spare_row = 4;

}  // namespace

using namespace main_grid;

ControlsLayout::ControlsLayout(const Pieces& pieces, QObject* parent)
    : QObject(parent), p_(pieces) {
    // What a figure taller than the controls beside it needs goes to the input panel's last
    // row (the spacer there); for the rest see place_spare_height.
    p_.grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                     panel_last_row, 0);
    p_.canvas->spare_height = [this] {
        return plot_column_ ? plot_column_->cellRect(column_spare_row, 0).height()
                            : p_.grid->cellRect(spare_row, 3).height();
    };
    // The canvas's width beyond the toolbar and the dpi and Save controls goes to its last
    // column, so those controls sit right after the toolbar.
    p_.grid->setColumnStretch(13, 1);
    p_.central->installEventFilter(this);
}

bool ControlsLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == p_.central && event->type() == QEvent::Resize) arrange_controls();
    return QObject::eventFilter(watched, event);
}

// Where the window's height beyond the controls goes. Fitted to the window, the plot area takes
// all of it (beside the panels through the empty last row of the input panel, so the controls
// keep their size and order). At a chosen size the plot area is only as tall as the figure it
// shows, so the toolbar and the Save row stay right under the figure, and the rest goes to an
// empty row under everything, which the canvas counts as room to grow into (Ctrl +, fit to
// window).
void ControlsLayout::place_spare_height() {
    const int fit = p_.canvas->fit_to_window() ? 1 : 0;
    // Set only where it changes, as each setting lays the window out anew; a row past the
    // grid's last is made by setting it.
    const auto stretch = [](QGridLayout* g, int row, int factor) {
        if (row >= g->rowCount() || g->rowStretch(row) != factor) g->setRowStretch(row, factor);
    };
    const int panels = plot_column_ ? 0 : fit;
    stretch(p_.grid, panel_last_row, panels);
    stretch(p_.grid, spare_row, 1 - panels);
    if (plot_column_) {
        stretch(plot_column_, canvas_in_column.row, fit);
        stretch(plot_column_, column_spare_row, 1 - fit);
    }
}

// A window too narrow for the export controls beside the toolbar has the plot area in a column
// of its own beside the panels (see the placements above). The column needs no more width than
// the toolbar and the dpi row, so the figure is scaled down there instead of covering the input
// panel, and the toolbar stays right under it.
void ControlsLayout::set_plot_column(bool on) {
    if (on == (plot_column_ != nullptr)) return;
    QGridLayout* from = on ? p_.grid : plot_column_;
    for (QLayout* cell : {p_.canvas_cell, p_.toolbar_cell, p_.save_cell, p_.save_csv_cell})
        remove_from_grid(from, cell);
    if (on) {
        plot_column_ = new QGridLayout;
        plot_column_->setContentsMargins(0, 0, 0, 0);
        plot_column_->setSpacing(0);
        plot_column_->setColumnStretch(3, 1);
        p_.grid->addLayout(plot_column_, 1, 3, spare_row, 11);
    }
    QGridLayout* to = on ? plot_column_ : p_.grid;
    // The buttons are placed anew from their own sizes, not from the inner width given before.
    p_.save->setMinimumSize(0, 0);
    p_.save_csv->setMinimumSize(0, 0);
    p_.canvas_cell = place_in_grid(to, p_.canvas, on ? canvas_in_column : canvas_beside_panels);
    p_.toolbar_cell = place_in_grid(to, p_.toolbar, on ? toolbar_in_column : toolbar_under_canvas);
    p_.save_cell = place_in_grid(to, p_.save, on ? save_in_column : save_beside_toolbar);
    p_.save_csv_cell =
        place_in_grid(to, p_.save_csv, on ? save_csv_in_column : save_csv_under_save);
    p_.dpi->in_grid = on ? plot_column_ : nullptr;
    p_.dpi->row = on ? column_dpi_row : dpi_row;
    p_.dpi->column = on ? column_dpi_column : dpi_column;
    p_.dpi->create_EntryItem(10, 6, 40);
    if (!on) {
        remove_from_grid(p_.grid, plot_column_);  // empty now
        plot_column_ = nullptr;
    }
    place_spare_height();
    set_least_size();
}

// The least size the controls take before the window scrolls them: the layout's own height,
// and with the plot column its own width too. With the plot area beside the panels the
// layout's own width counts more than the controls need (the panels' frames and the cells'
// margins give way first without anything being covered), so there arrange_controls watches
// the width instead.
void ControlsLayout::set_least_size() {
    p_.grid->invalidate();
    const QSize least = p_.grid->minimumSize();
    p_.central->setMinimumSize(plot_column_ ? least.width() : 1, least.height());
    if (p_.central->isVisible()) p_.grid->setGeometry(p_.central->rect());
}

bool ControlsLayout::controls_overlap() const {
    const QList<QWidget*> placed = widgets_in_grid(p_.grid);
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j) {
            const QWidget* a = placed[i];
            const QWidget* b = placed[j];
            // The panels' frames are only the ground the controls stand on.
            if (a == p_.input || a == p_.output || b == p_.input || b == p_.output) continue;
            if (a->isHidden() || b->isHidden()) continue;
            if (a->geometry().intersects(b->geometry())) return true;
        }
    return false;
}

void ControlsLayout::arrange_controls() {
    if (arranging_) return;  // the changes below resize the controls' widget again
    arranging_ = true;
    const int width = p_.central->width();
    // Controls cover each other the more, the narrower the window: the plot area goes back
    // beside the panels only where the window is wider than when they last covered each other
    // there, and is laid out at once to see whether they still do.
    if (plot_column_ && width > widest_overlap_) set_plot_column(false);
    if (!plot_column_) {
        p_.grid->setGeometry(p_.central->rect());
        if (controls_overlap()) {
            widest_overlap_ = std::max(widest_overlap_, width);
            set_plot_column(true);
        }
    }
    arranging_ = false;
}
