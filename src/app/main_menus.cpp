/*
 * Builds the menu bar once, in the constructor, and connects each entry to a call on the main
 * application, the figure canvas or the user configuration. The entries are written as small
 * records that one helper turns into named actions, and their callbacks run only when the user
 * triggers them. After construction, the Open Recent submenu is refilled whenever the
 * configuration signals a change. The fit-to-window action joins the Plot menu later, placed
 * relative to an action the constructor stored.
 */
#include "app/main_menus.hpp"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <functional>

#include "app/figure_canvas.hpp"
#include "app/main_application.hpp"
#include "app/main_controls.hpp"
#include "app/user_configuration.hpp"

namespace {

// The platform's key of a standard command, or the common one where the platform names none
// (some desktops bind no key to Quit).
QKeySequence standard_key(QKeySequence::StandardKey key, const char* common) {
    // A sequence built from a standard key holds only the platform's primary binding, so further
    // bindings of the same command are not taken over.
    const QKeySequence platform(key);
    return platform.isEmpty() ? QKeySequence(QString::fromLatin1(common)) : platform;
}

// One entry of a menu: the action's name, its text with the mnemonic, what it runs and its
// keys (none, one, or the platform's and a common second one).
struct Entry {
    // Both strings are converted as Latin-1, so characters outside that set would be shown
    // wrongly.
    const char* name;
    const char* text;
    std::function<void()> run;
    QList<QKeySequence> keys;
};

// The menu owns the new action. `context` is the receiver of the connection, so the callback can
// no longer run once that object is destroyed.
QAction* add_entry(QMenu* menu, QObject* context, const Entry& e) {
    QAction* a = menu->addAction(QString::fromLatin1(e.text), context, e.run);
    a->setObjectName(QString::fromLatin1(e.name));
    if (e.keys.isEmpty()) return a;
    // The first key of the list becomes the primary one, which shortcut() returns; the others only
    // trigger the action as well.
    a->setShortcuts(e.keys);
    // Shortcuts work wherever the main window has the focus, also with the menu bar hidden.
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

}  // namespace

// Being a child of `app`, this object is deleted with it, so the raw `app` pointers captured by
// the callbacks below do not outlive their target.
MainMenus::MainMenus(QMainWindow* window, MainApplication* app, UserConfiguration* configuration)
    : QObject(app), app_(app), configuration_(configuration) {
    QMenuBar* bar = window->menuBar();
    const auto add = [this](QMenu* menu, const Entry& e) { return add_entry(menu, app_, e); };
    // The canvas is looked up when an entry is triggered, not while the menus are built, so this
    // constructor does not need the controls to exist yet.
    const auto canvas = [app] { return app->controls().canvas(); };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, {"new_action",
               "&New",
               [app] { app->clear(); },
               {standard_key(QKeySequence::New, "Ctrl+N")}});
    add(file, {"open_action",
               "&Open File",
               [app] { app->open_file(); },
               {standard_key(QKeySequence::Open, "Ctrl+O")}});
    add(file, {"open_dos_action", "Open &DOS Folder...", [app] { app->open_dos_folder(); }, {}});
    // The callback is empty because the work hangs on toggled, which passes the new state and also
    // fires when code, not the user, changes the check mark.
    QAction* zero = add(file, {"zero_action", "&Zero at the Fermi Energy", [] {}, {}});
    zero->setCheckable(true);
    connect(zero, &QAction::toggled, app, &MainApplication::set_zero_at_fermi_energy);
    recent_menu_ = file->addMenu(QStringLiteral("Open &Recent"));
    recent_menu_->setObjectName(QStringLiteral("recent_menu"));
    // This first fill needs recent_menu_ to be set; later ones come through the signal connected
    // next.
    rebuild_recent_menu();
    connect(configuration_, &UserConfiguration::recent_folders_changed, this,
            &MainMenus::rebuild_recent_menu);
    file->addSeparator();
    add(file, {"exit_action",
               "E&xit",
               [app] { app->close_program(); },
               {standard_key(QKeySequence::Quit, "Ctrl+Q")}});

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    add(edit, {"edit_graph_action",
               "Edit &Graph",
               [app] { app->Edit_graph(); },
               {QKeySequence(Qt::CTRL | Qt::Key_G)}});
    add(edit, {"copy_figure_action",
               "&Copy Figure",
               [app] { app->copy_figure(); },
               {standard_key(QKeySequence::Copy, "Ctrl+C")}});

    QMenu* kpoints = bar->addMenu(QStringLiteral("&KPOINTS"));
    add(kpoints, {"kpoints_action",
                  "&Create KPOINTS",
                  [app] { app->create_kpoint(); },
                  {QKeySequence(Qt::CTRL | Qt::Key_K)}});

    plot_menu_ = bar->addMenu(QStringLiteral("&Plot"));
    plot_action_ = add(plot_menu_, {"plot_action",
                                    "&Plot VASP",
                                    [app] { app->plot_electronic_structure(); },
                                    {standard_key(QKeySequence::Refresh, "F5")}});
    plot_menu_->addSeparator();
    // The size the figure is shown at (its fit-to-window control is the toolbar's, added to
    // this menu once the toolbar exists).
    enlarge_action_ = add(plot_menu_, {"enlarge_action",
                                       "&Enlarge Figure",
                                       [canvas] { canvas()->zoom_in(); },
                                       {standard_key(QKeySequence::ZoomIn, "Ctrl++"),
                                        QKeySequence(Qt::CTRL | Qt::Key_Equal)}});
    add(plot_menu_, {"shrink_action",
                     "&Shrink Figure",
                     [canvas] { canvas()->zoom_out(); },
                     {standard_key(QKeySequence::ZoomOut, "Ctrl+-")}});
    add(plot_menu_, {"actual_size_action",
                     "Figure at &100 dpi",
                     [canvas] { canvas()->actual_size(); },
                     {QKeySequence(Qt::CTRL | Qt::Key_0)}});

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    add(help, {"welcome_action", "&Welcome", [app] { app->welcome(); }, {}});
    add(help, {"documentations_action",
               "&Documentations",
               [app] { app->documentary(); },
               {standard_key(QKeySequence::HelpContents, "F1")}});
    help->addSeparator();
    add(help, {"about_action", "&About", [app] { app->about(); }, {}});
}

// Reads the key from the action itself, so it is the primary one of those given to Plot VASP.
QKeySequence MainMenus::plot_shortcut() const { return plot_action_->shortcut(); }

// Inserting does not transfer ownership of `fit`. The new text belongs to the action, so it
// applies wherever else the same action is shown.
void MainMenus::add_fit_action(QAction* fit) {
    plot_menu_->insertAction(enlarge_action_, fit);
    fit->setText(QStringLiteral("&Fit Figure to Window"));
}

void MainMenus::rebuild_recent_menu() {
    recent_menu_->clear();
    const QStringList folders = configuration_->recent_folders();
    if (folders.isEmpty()) {
        // With no folders the menu holds just this disabled line, and the early return leaves out
        // Clear Menu.
        recent_menu_->addAction(QStringLiteral("No folder opened yet"))->setEnabled(false);
        return;
    }
    for (int i = 0; i < folders.size(); ++i) {
        const QString folder = folders[i];
        QString shown = folder;
        // A single ampersand would be taken as a mnemonic mark. Only the displayed copy is
        // changed: the first folder "/data/R&D" becomes "&1 /data/R&&D", while `folder` keeps the
        // real path for opening.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number goes in first and the path last, so a "%1" inside a folder's name is not
        // mistaken for a placeholder.
        QAction* a = recent_menu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        a->setData(folder);
        // The callback holds its own copy of the path, so later changes to the configured list do
        // not alter what this entry opens.
        connect(a, &QAction::triggered, app_, [this, folder] { app_->open_folder(folder); });
    }
    recent_menu_->addSeparator();
    // The menu is not emptied here; it is refilled when the configuration emits
    // recent_folders_changed.
    recent_menu_->addAction(QStringLiteral("Clear Menu"), configuration_,
                            &UserConfiguration::clear_recent_folders);
}
