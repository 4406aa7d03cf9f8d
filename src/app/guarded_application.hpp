#pragma once
// The application object of the desktop program, with the one guard of its event loop: an
// exception that escapes a callback (a menu entry, a button, a trace, a paint) is shown in an
// error box instead of ending the program, and the window stays usable.
#include <QApplication>
#include <QString>
#include <functional>

class GuardedApplication : public QApplication {
  public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // How an escaped exception is shown: an error box by default; tests record it instead.
    static std::function<void(const QString&)>& report();
};
