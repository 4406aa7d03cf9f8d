#pragma once
// The subcommands of orvalis-cli. Each returns the exit status: 0 success, 1 a wrong input
// file or value (message on stderr), 2 a usage error (usage text printed).
#include <string>
#include <vector>

namespace orvalis::cli {

using Argv = std::vector<std::string>;

int cmd_kpath(const Argv& args);
int cmd_kpoints(const Argv& args);
int cmd_info(const Argv& args);
int cmd_plot(const Argv& args);
int cmd_csv(const Argv& args);

// Runs `body`, turning orvalis::Error into "error: ..." on stderr and exit 1, and
// UsageError into the message, the usage text and exit 2.
int run_command(const char* usage, const Argv& args, int (*body)(const Argv&));

}  // namespace orvalis::cli
