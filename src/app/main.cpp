// Entry point of the desktop program: one main window, run until it is closed.
#include <QApplication>
#include <QMainWindow>

#include "app/main_application.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    MainApplication main_application(&window);
    window.show();
    return application.exec();
}
