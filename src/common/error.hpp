#pragma once
// The one error type of the core libraries: what went wrong, in which file and at which line.
// The shell shows `what()` in a message box; the command-line tool prints "error: " + what().
#include <stdexcept>
#include <string>

namespace orvalis {

class Error : public std::runtime_error {
  public:
    // `file` may be empty (a value typed by the user), `line` is 1-based, 0 when there is none.
    Error(std::string file, long line, std::string reason);
    explicit Error(std::string reason) : Error({}, 0, std::move(reason)) {}

    const std::string& file() const { return file_; }
    long line() const { return line_; }
    const std::string& reason() const { return reason_; }

  private:
    std::string file_;
    long line_;
    std::string reason_;
};

// "FILE:LINE: reason", "FILE: reason" or "reason".
std::string format_error_message(const std::string& file, long line, const std::string& reason);

}  // namespace orvalis
