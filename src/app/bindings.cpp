/*
 * Joins a control to a variable in both directions: the control first takes the variable's value,
 * then the user's edits go to `set` and `written` brings each write back. Qt drops these
 * connections when either object is destroyed.
 */
#include "app/bindings.hpp"

void bind_line_edit(QLineEdit* edit, StringVar* var) {
    edit->setText(var->get());
    QObject::connect(edit, &QLineEdit::textEdited, var, &StringVar::set);
    QObject::connect(var, &StringVar::written, edit, [edit](const QString& text) {
        // Setting the text would move the cursor to the end, so the echo of the user's own typing
        // is left out.
        if (edit->text() != text) edit->setText(text);
    });
}

void bind_check_box(QCheckBox* box, BoolVar* var) {
    box->setChecked(var->get());
    QObject::connect(box, &QCheckBox::toggled, var, [var](bool on) {
        // `toggled` also fires for setChecked, so both directions compare first and the echo stops
        // here.
        if (var->get() != on) var->set(on);
    });
    QObject::connect(var, &BoolVar::written, box, [box](bool on) {
        if (box->isChecked() != on) box->setChecked(on);
    });
}

void bind_combo_box(QComboBox* box, StringVar* var) {
    box->setCurrentIndex(box->findText(var->get(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    QObject::connect(box, &QComboBox::textActivated, var, &StringVar::set);
    QObject::connect(var, &StringVar::written, box, [box](const QString& text) {
        box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    });
}

void bind_word_menu(QComboBox* box, StringVar* var) {
    // findData gives -1 for an unknown word, which clears the choice.
    box->setCurrentIndex(box->findData(var->get()));
    QObject::connect(box, &QComboBox::activated, var,
                     [box, var](int index) { var->set(box->itemData(index).toString()); });
    QObject::connect(var, &StringVar::written, box,
                     [box](const QString& word) { box->setCurrentIndex(box->findData(word)); });
}
