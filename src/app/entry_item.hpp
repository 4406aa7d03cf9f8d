#pragma once
// The labelled entry field every input form is made of: a caption with a ridge border on the
// left and a single-line entry on its right, in neighbouring cells of the parent's grid. The
// entry's text lives in a string variable; callers exchange values as text.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QStringList>

#include "app/variables.hpp"

class QGridLayout;

enum class EntryState { normal, disabled };

class EntryItem : public QObject {
    Q_OBJECT
  public:
    // `parent` must carry a QGridLayout. Builds the parts and places nothing.
    EntryItem(QWidget* parent, QString name, int row = 0, int column = 1, int padx = 10,
              int pady = 6, int width = 20, int columnspan = 1,
              EntryState state = EntryState::normal, int ipadx = 0,
              QStringList options = {QStringLiteral("0")});

    // Places the entry at (row, column) and the caption one column to its left, in `in_grid`
    // (the parent's grid when null). Called again after `row`, `column` or `in_grid` changed,
    // it moves both there.
    void create_EntryItem(int padx_label = 10, int pady_label = 6, int ipadx_label = 0);

    // Shows `new_name` (also in a read-only entry). Numbers show in their shortest decimal
    // form: -5, 0.05, 75.
    void set_name(const QString& new_name = QStringLiteral("NaN"));
    void set_name(double new_name);
    // The text exactly as it stands in the entry.
    QString get_name() const;
    // Removes all text (named `delete` in the workflow; that word is reserved in C++).
    void delete_text();
    // Removes all text, then inserts `name` at the start.
    void update(const QString& name);

    QWidget* parent;
    QString name;
    int row;
    int column;
    int padx, pady;
    int width;
    int columnspan;
    EntryState state;
    int ipadx;
    QStringList options;
    StringVar* var;
    StringVar* initial_val;
    QLineEdit* entry;
    QLabel* label;
    QComboBox* menu;  // built with the item, never placed
    QGridLayout* in_grid = nullptr;

  private:
    QGridLayout* grid() const;
    QGridLayout* placed_in_ = nullptr;  // the grid holding the two cells below
    QLayout* entry_cell_ = nullptr;
    QLayout* label_cell_ = nullptr;
};
