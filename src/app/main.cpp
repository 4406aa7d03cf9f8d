// Entry point of the desktop program: one main window, run until it is closed.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Orvalis");
    window.show();
    return app.exec();
}
