// orvalis-cli: every job of the desktop program without a display, on the same core calls.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "common/error.hpp"
#include "common/version.hpp"
#include "session/calculation_folder.hpp"

namespace orvalis::cli {

// Help is looked for before body runs, so it works even when required options are missing or
// others are wrong.
int run_command(const char* usage, const Argv& args, int (*body)(const Argv&)) {
    // -h or --help anywhere before "--" (after it every word is a folder name).
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            std::cout << usage;
            return 0;
        }
    }
    // Handlers are tried from the top, so the specific types must stay above std::exception;
    // otherwise an exception derived from it would end there and lose its usage text or its
    // detailed message.
    try {
        return body(args);
    } catch (const UsageError& e) {
        // Usage goes to stderr here but to stdout when asked for, which keeps error text out of
        // redirected output.
        std::cerr << "orvalis-cli: " << e.what() << "\n\n" << usage;
        return 2;
    } catch (const orvalis::FolderRefused& e) {
        std::cerr << "error: " << e.detailed_message() << "\n";
        return 1;
    } catch (const orvalis::Error& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Catches what the standard library throws, such as std::bad_alloc, so that it also ends
        // in a message and status 1.
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace orvalis::cli

namespace {

const char* kUsage =
    "usage: orvalis-cli <command> [options]\n"
    "       orvalis-cli --help | --version\n"
    "\n"
    "Writes the k-points of a band-structure calculation and draws and exports what a VASP\n"
    "calculation folder holds, as the desktop program orvalis does, without a display.\n"
    "\n"
    "Commands:\n"
    "  kpath      list the high-symmetry path of a lattice and its k-point counts\n"
    "  kpoints    write KPOINTS and POINTS.json for a lattice into a folder\n"
    "  info       load a calculation folder and print what it holds\n"
    "  plot       load a calculation folder and save the band-structure and DOS figure\n"
    "  csv        load a calculation folder and write the DOS and band numbers as CSV\n"
    "\n"
    "Run 'orvalis-cli <command> --help' for the options of a command.\n"
    "\n"
    "Exit status: 0 success, 1 a wrong input file or value, 2 a usage error.\n";

}  // namespace

// Only the first word is taken as a command or a global option. Later words go to the command
// unread, so --version after a command name is left to that command's parser.
int main(int argc, char** argv) {
    using namespace orvalis::cli;
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::string cmd = argv[1];
    // argc is at least 2 here, so argv + 2 is at most the end of the range; a command without
    // arguments gets an empty list.
    Argv rest(argv + 2, argv + argc);
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (cmd == "--version") {
        std::cout << "orvalis-cli " << orvalis::version << "\n";
        return 0;
    }
    // The command's return value becomes the exit status of the process.
    if (cmd == "kpath") return cmd_kpath(rest);
    if (cmd == "kpoints") return cmd_kpoints(rest);
    if (cmd == "info") return cmd_info(rest);
    if (cmd == "plot") return cmd_plot(rest);
    if (cmd == "csv") return cmd_csv(rest);
    // Reached only when no name above matched.
    std::cerr << "orvalis-cli: unknown command '" << cmd << "'\n\n" << kUsage;
    return 2;
}
