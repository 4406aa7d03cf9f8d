#pragma once
// The menu bar of the main window: File (with Open Recent), Edit, KPOINTS, Plot and Help, their
// mnemonics, and the shortcuts of the platform's conventions where one exists. Each entry runs
// a command of the main window; each action carries its name as object name ("open_action",
// "plot_action", "recent_menu"), by which tests and tools find it.
#include <QKeySequence>
#include <QObject>

class MainApplication;
class QAction;
class QMainWindow;
class QMenu;
class UserConfiguration;

class MainMenus : public QObject {
    Q_OBJECT
  public:
    MainMenus(QMainWindow* window, MainApplication* app, UserConfiguration* configuration);

    // The key of Plot > Plot VASP, which the Plot button names in its tooltip.
    QKeySequence plot_shortcut() const;
    // Puts the plot area's fit-to-window control into the Plot menu, before Enlarge Figure.
    void add_fit_action(QAction* fit);

  private:
    // Open Recent: the folders of the user's configuration by number, newest first.
    void rebuild_recent_menu();

    MainApplication* app_;
    UserConfiguration* configuration_;
    QMenu* recent_menu_;
    QMenu* plot_menu_;
    QAction* plot_action_;
    QAction* enlarge_action_;
};
