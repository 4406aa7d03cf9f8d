#include <iostream>

#include "cli/commands.hpp"

namespace orvalis::cli {

// Placeholder until this command is built on its core library.
int cmd_plot(const Argv& args) {
    static const char* usage = "usage: orvalis-cli plot [options]\n";
    return run_command(usage, args, [](const Argv&) {
        std::cerr << "orvalis-cli: 'plot' is not available in this build yet\n";
        return 2;
    });
}

}  // namespace orvalis::cli
