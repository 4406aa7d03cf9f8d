#pragma once
// The one error type of the core libraries: what went wrong, in which file and at which line.
// The shell shows `what()` in a message box; the command-line tool prints "error: " + what().
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvalis {

class Error : public std::runtime_error {
  public:
    // `file` may be empty (a value typed by the user), `line` is 1-based, 0 when there is none.
    // The reason is kept as printable_text makes it: a line quoted from a file of other bytes
    // shows them escaped.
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

// "FILE:LINE: reason", "FILE: reason" or "reason", with printable_text of the file and reason.
std::string format_error_message(const std::string& file, long line, const std::string& reason);

// `text` safe to print into a terminal and to hand to Python as a string: every byte that is not
// part of a printable UTF-8 character (control bytes but the tab, DEL, bytes of no valid UTF-8
// sequence) written as \xNN; everything else as it is.
std::string printable_text(std::string_view text);

}  // namespace orvalis
