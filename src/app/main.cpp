// Entry point of the desktop program: one main window, run until it is closed.
#include <QMainWindow>

#include "app/guarded_application.hpp"
#include "app/main_application.hpp"

int main(int argc, char** argv) {
    GuardedApplication application(argc, argv);
    QMainWindow window;
    MainApplication main_application(&window);
    window.show();
    return application.exec();
}
