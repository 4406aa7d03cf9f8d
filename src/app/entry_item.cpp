/*
 * Keeps the text of a line edit and the string variable `var` in step, and moves the entry and its
 * caption between grid cells. Typing goes from the entry to `var`; a write to `var` comes back
 * through its signal `written` into the entry. The setters therefore write to `var`, while
 * get_name() reads the entry.
 */
#include "app/entry_item.hpp"

#include <QFontMetrics>
#include <QGridLayout>

#include "app/grid_cell.hpp"
#include "app/window_style.hpp"
#include "common/number_format.hpp"

EntryItem::EntryItem(QWidget* parent_, QString name_, int row_, int column_, int padx_, int pady_,
                     int width_, int columnspan_, EntryState state_, int ipadx_,
                     QStringList options_)
    : QObject(parent_),
      parent(parent_),
      name(std::move(name_)),
      row(row_),
      column(column_),
      padx(padx_),
      pady(pady_),
      width(width_),
      columnspan(columnspan_),
      state(state_),
      ipadx(ipadx_),
      options(std::move(options_)) {
    var = new StringVar(this);
    initial_val = new StringVar(this, options.isEmpty() ? QString() : options.front());

    entry = new QLineEdit(parent);
    entry->setObjectName(name + QStringLiteral(" entry"));
    const QFontMetrics fm(entry->font());
    // Width in characters of the average digit, plus the frame of the entry.
    entry->setFixedWidth(fm.horizontalAdvance(QLatin1Char('0')) * width + 10);
    entry->setEnabled(state == EntryState::normal);
    entry->hide();
    // textEdited fires for the user's typing only, not for setText(), so text written from `var`
    // does not come back here.
    QObject::connect(entry, &QLineEdit::textEdited, var, &StringVar::set);
    QObject::connect(var, &StringVar::written, entry, [this](const QString& text) {
        // Equal text is skipped because setText() would move the cursor to the end while the user
        // types in the middle.
        if (entry->text() != text) entry->setText(text);
    });

    label = new QLabel(name, parent);
    label->setObjectName(name + QStringLiteral(" label"));
    style_ridge_label(label);
    label->hide();

    menu = new QComboBox(parent);
    menu->addItems(options);
    menu->hide();
    QObject::connect(menu, &QComboBox::currentTextChanged, initial_val, &StringVar::set);
}

// Null when the parent's layout is not a QGridLayout.
QGridLayout* EntryItem::grid() const { return qobject_cast<QGridLayout*>(parent->layout()); }

void EntryItem::create_EntryItem(int padx_label, int pady_label, int ipadx_label) {
    // The old cells are taken out of the grid that holds them, which need not be the present
    // `in_grid`.
    if (placed_in_) {
        remove_from_grid(placed_in_, entry_cell_);
        remove_from_grid(placed_in_, label_cell_);
    }
    QGridLayout* g = in_grid ? in_grid : grid();
    placed_in_ = g;
    label->setMinimumSize(0, 0);
    entry_cell_ = place_in_grid(
        g, entry, {row, column, 1, columnspan, padx, pady, pady, ipadx, 0, Qt::AlignCenter});
    label_cell_ = place_in_grid(g, label,
                                {row, column - 1, 1, columnspan, padx_label, pady_label, pady_label,
                                 ipadx_label, 0, Qt::AlignCenter});
    entry->show();
    label->show();
}

void EntryItem::set_name(const QString& new_name) { var->set(new_name); }

void EntryItem::set_name(double new_name) {
    var->set(QString::fromStdString(orvalis::shortest_entry_text(new_name)));
}

QString EntryItem::get_name() const { return entry->text(); }

void EntryItem::delete_text() { var->set(QString()); }

void EntryItem::update(const QString& new_text) {
    delete_text();
    // `var` is empty by now, so the result is just `new_text`.
    var->set(new_text + var->get());
}
