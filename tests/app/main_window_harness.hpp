// A main window for the shell's tests: its message boxes, choosers and Exit answer from the
// test instead of blocking, and record what they were asked.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <optional>

#include "app/main_application.hpp"

namespace orvalis::test {

struct Question {
    QString title, text;
};

// Points the user's configuration (Open Recent, the choosers' folders, fit to window) at
// `folder`, so no test reads or writes the configuration of the person running it.
inline void use_configuration_in(const QString& folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

struct MainWindowHarness {
    // A fresh configuration of the user per window, unless a test hands one on.
    QTemporaryDir own_configuration;
    QMainWindow window;
    MainApplication* m;
    QStringList errors;        // messages shown, in turn
    QStringList folders;       // answers of the folder chooser, in turn
    QStringList save_names;    // answers of the save-file chooser, in turn
    QStringList picked_types;  // file types picked in the chooser, in turn ("" keeps the first)
    QStringList chooser_titles, chooser_filters;  // what the save-file chooser was asked
    QList<Question> questions;                    // Yes/No questions asked
    bool answer = false;                          // of every Yes/No question
    std::optional<QColor> colour_answer;          // of the colour chooser (none: cancelled)
    bool quit = false;

    explicit MainWindowHarness(const QString& configuration = {}) {
        use_configuration_in(configuration.isEmpty() ? own_configuration.path() : configuration);
        m = new MainApplication(&window);
        m->show_error = [this](const QString& t) { errors << t; };
        m->choose_folder = [this] { return folders.isEmpty() ? QString() : folders.takeFirst(); };
        m->choose_save_file = [this](const QString& title, const QString& filters,
                                     QString* picked) {
            chooser_titles << title;
            chooser_filters << filters;
            const QString type = picked_types.isEmpty() ? QString() : picked_types.takeFirst();
            if (picked) *picked = type.isEmpty() ? filters.section(";;", 0, 0) : type;
            return save_names.isEmpty() ? QString() : save_names.takeFirst();
        };
        m->ask_yes_no = [this](const QString& title, const QString& text) {
            questions << Question{title, text};
            return answer;
        };
        m->choose_colour = [this](const QColor&) { return colour_answer; };
        m->quit_program = [this] { quit = true; };
        QCoreApplication::processEvents();  // a faulty defaults file is reported from the loop
    }

    void open(const QString& folder) {
        folders << folder;
        m->open_file();
    }

    // Load, and wait for it to complete, as a user waits for the status line.
    void load() {
        m->load_electronic_properties();
        if (!m->wait_for_load()) qFatal("the Load did not end");
    }
};

// The working directory of one test function: empty (no defaults file), removed afterwards.
class EmptyWorkingDirectory {
  public:
    EmptyWorkingDirectory() {
        if (!dir_.isValid() || !QDir::setCurrent(dir_.path()))
            qFatal("cannot enter a temporary working directory");
    }
    QString path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
};

}  // namespace orvalis::test
