#pragma once
// Two-way bindings between controls and the observable values they edit: the control shows
// every write to the value, and the user's edits write the value at once.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/variables.hpp"

void bind_line_edit(QLineEdit* edit, StringVar* var);
void bind_check_box(QCheckBox* box, BoolVar* var);
// An option menu on a text variable; a text that is none of the items shows an empty choice.
void bind_combo_box(QComboBox* box, StringVar* var);
