// A main window for the shell's tests: its message boxes, choosers and Exit answer from the
// test instead of blocking, and record what they were asked.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QPixmap>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <optional>

#include "app/edit_graph_dialog.hpp"
#include "app/entry_item.hpp"
#include "app/export_runner.hpp"
#include "app/figure_canvas.hpp"
#include "app/full_screen_app.hpp"
#include "app/kpoints_dialog.hpp"
#include "app/load_runner.hpp"
#include "app/main_application.hpp"
#include "app/main_controls.hpp"
#include "app/plot_setting_variables.hpp"
#include "app/variables.hpp"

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

// With ORVALIS_SCREENSHOTS set to a folder, the widget as it stands, for a person to look at.
inline void screenshot(QWidget& widget, const char* name) {
    const QByteArray folder = qgetenv("ORVALIS_SCREENSHOTS");
    if (folder.isEmpty()) return;
    widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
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
    QStringList texts;                            // answers of the text questions, in turn
    QStringList offered_texts;                    // what the text questions offered
    bool quit = false;

    explicit MainWindowHarness(const QString& configuration = {}) {
        use_configuration_in(configuration.isEmpty() ? own_configuration.path() : configuration);
        m = new MainApplication(&window);
        Prompts& p = m->prompts();
        p.show_error = [this](const QString& t) { errors << t; };
        p.choose_folder = [this] { return folders.isEmpty() ? QString() : folders.takeFirst(); };
        p.choose_save_file = [this](const QString& title, const QString& filters, QString* picked) {
            chooser_titles << title;
            chooser_filters << filters;
            const QString type = picked_types.isEmpty() ? QString() : picked_types.takeFirst();
            if (picked) *picked = type.isEmpty() ? filters.section(";;", 0, 0) : type;
            return save_names.isEmpty() ? QString() : save_names.takeFirst();
        };
        p.ask_yes_no = [this](const QString& title, const QString& text) {
            questions << Question{title, text};
            return answer;
        };
        p.choose_colour = [this](const QColor&) { return colour_answer; };
        p.ask_text = [this](const QString&, const QString&,
                            const QString& offered) -> std::optional<QString> {
            offered_texts << offered;
            if (texts.isEmpty()) return std::nullopt;
            return texts.takeFirst();
        };
        p.quit_program = [this] { quit = true; };
        QCoreApplication::processEvents();  // a faulty defaults file is reported from the loop
    }

    void open(const QString& folder) {
        folders << folder;
        m->open_file();
    }

    // Load, and wait for it to complete, as a user waits for the status line.
    void load() {
        m->load_electronic_properties();
        if (!m->loader().wait_for_load()) qFatal("the Load did not end");
    }

    // Save, and wait for the figure file to be written (or refused), as a user waits for the
    // status line.
    void save() {
        m->save_electronic_structure();
        if (!m->exporter().wait_for_export()) qFatal("the figure file was not written in time");
    }

    // A control, action or variable of the window by the name the workflow gives it
    // ("load_button", "minE", "pDOS_E_var", "open_action", "size_x"); the test stops when the
    // window has none.
    template <class T>
    T* find(const char* name) const {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("the main window has no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }
    FigureCanvas* canvas() const { return find<FigureCanvas>("canvas"); }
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
