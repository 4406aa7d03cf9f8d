/*
 * Wraps event delivery in a catch, so a throwing handler leads to a message through a replaceable
 * reporter and the event loop carries on.
 */
#include "app/guarded_application.hpp"

#include <QMessageBox>
#include <exception>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Returns a reference to one shared function, so assigning to it changes the reporting for the
// whole program.
std::function<void(const QString&)>& GuardedApplication::report() {
    static std::function<void(const QString&)> show = [](const QString& text) {
        QMessageBox::critical(QApplication::activeWindow(), QString(), text);
    };
    return show;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    QString problem;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        problem = QString::fromStdString(e.what());
    } catch (...) {
        problem = QStringLiteral("an unexpected error");
    }
    // Shown after the handler has unwound, so the box does not run inside the failed event.
    report()(QStringLiteral("The last action did not complete: ") + problem +
             QStringLiteral(". Your work is kept; you can go on."));
    // Tells the sender that the event was not handled.
    return false;
}
