#pragma once
// Runs orvalis-cli as a user would, for the tests of its commands.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/text_file.hpp"

namespace orvalis::test {

struct CliRun {
    int status;       // exit status, -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
    std::string all() const { return out + err; }
};

// `arguments` is passed to the shell as it stands (quote what needs quoting); the command
// runs in `workdir` when one is given.
inline CliRun run_cli(const std::string& arguments, const std::string& workdir = {}) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/orvalis-cli-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    std::string cmd = std::string(ORVALIS_CLI) + " " + arguments + " >" + out + " 2>" + err;
    if (!workdir.empty()) cmd = "cd '" + workdir + "' && " + cmd;
    const int raw = std::system(cmd.c_str());
    CliRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text_file(out), read_text_file(err)};
    fs::remove_all(dir);
    return r;
}

}  // namespace orvalis::test
