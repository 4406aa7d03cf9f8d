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

// A choice whose items carry the words the variable holds (item data) under texts of their
// own ("true distance" for "distance"); a word that is none of them shows no item.
void bind_word_menu(QComboBox* box, StringVar* var);
