// Entry point of the desktop program: one main window, run until it is closed.
#include <QMainWindow>
#include <cstdio>
#include <string_view>

#include "app/guarded_application.hpp"
#include "app/main_application.hpp"
#include "common/version.hpp"

namespace {

const char* kUsage =
    "usage: orvalis [--help | --version]\n"
    "Starts the Orvalis desktop program in the working directory; it takes no other "
    "arguments.\n";

}  // namespace

int main(int argc, char** argv) {
    // Arguments are answered before the application object exists, so --version works on a
    // machine without a display.
    if (argc > 1) {
        const std::string_view arg = argv[1];
        const bool known = arg == "--version" || arg == "--help" || arg == "-h";
        if (!known || argc > 2) {
            std::fprintf(stderr, "orvalis: unexpected argument '%s'\n%s", argv[known ? 2 : 1],
                         kUsage);
            return 2;
        }
        if (arg == "--version")
            std::printf("orvalis %s\n", orvalis::version);
        else
            std::fputs(kUsage, stdout);
        return 0;
    }
    GuardedApplication application(argc, argv);
    QMainWindow window;
    MainApplication main_application(&window);
    window.show();
    return application.exec();
}
