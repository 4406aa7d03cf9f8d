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
    // A message of several lines: each line made printable on its own, joined by line ends.
    struct Lines {
        std::string first, second;
    };
    explicit Error(const Lines& lines);

    const std::string& file() const { return file_; }
    long line() const { return line_; }
    const std::string& reason() const { return reason_; }

  private:
    std::string file_;
    long line_;
    std::string reason_;
};

// "FILE:LINE: reason", "FILE: reason" or "reason", FILE as shown_name shows it.
std::string format_error_message(const std::string& file, long line, const std::string& reason);

// A file or folder name as a message shows it: as it is when it holds only printable characters
// other than blanks, quotes and backslashes (run/PROCAR_DOS, Größe/KPOINTS), and otherwise in
// double quotes with every quote, backslash and control character escaped (the name my run/KPOINTS
// is shown with its quotes; a line end in a name as \n), so that a blank, a line end or an escape
// sequence in a name can neither split a message nor disguise it. An empty name is shown as "".
std::string shown_name(std::string_view name);

// `text` safe to print into a terminal and to hand to Python as a string: every byte that is not
// part of a printable UTF-8 character (control bytes but the tab, DEL, bytes of no valid UTF-8
// sequence) written as \xNN; everything else as it is.
std::string printable_text(std::string_view text);

}  // namespace orvalis
