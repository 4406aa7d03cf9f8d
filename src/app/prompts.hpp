#pragma once
// The modal boxes and choosers the main window and its dialogs ask the user through. Each is a
// replaceable function, so the Qt tests answer them instead of blocking; the main window fills
// them with the toolkit's boxes and choosers, and its parts call them at the moment they ask,
// so a replacement made after the window was built takes effect at once.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

struct Prompts {
    std::function<QString()> choose_folder;  // "" when cancelled
    // Title, filter list ("PNG (*.png);;..."), the selected filter (out). "" when cancelled.
    std::function<QString(const QString&, const QString&, QString*)> choose_save_file;
    std::function<void(const QString&)> show_error;  // error box with no title of its own
    std::function<bool(const QString&, const QString&)> ask_yes_no;     // title, text
    std::function<bool(const QString&, const QString&)> ask_ok_cancel;  // title, text
    std::function<std::optional<QColor>(const QColor&)> choose_colour;  // nullopt: cancelled
    // Title, question, the text offered; nullopt when cancelled.
    std::function<std::optional<QString>(const QString&, const QString&, const QString&)> ask_text;
    std::function<void()> quit_program;
};
