#pragma once
// Reading whole text files, with errors that name the file.
#include <string>
#include <string_view>
#include <vector>

namespace orvalis {

// Every input is a regular file, or a link that reaches one. A named pipe without a writer would
// stop the program for ever, a device such as /dev/zero never ends, and a link that leads nowhere
// or round a loop is not the file the user meant; each is refused by name before anything is
// read, as is a folder. Throws orvalis::Error(path, 0, "cannot be read: ...") naming the kind.
void require_input_file(const std::string& path);

// Opens an input file for reading after the checks of require_input_file, without waiting on a
// named pipe put in its place meanwhile. Returns the descriptor, which the caller closes.
int open_input_file(const std::string& path);

// The whole file as bytes, opened by open_input_file. Throws orvalis::Error(path, 0, "cannot be
// read: ...").
std::string read_text_file(const std::string& path);

// Splits text into lines at "\n", dropping a "\r" before it; a final line end does not
// start another line (like reading a file as a list of lines).
std::vector<std::string_view> split_lines(std::string_view text);

// Whitespace-separated tokens of one line.
std::vector<std::string_view> split_tokens(std::string_view line);

}  // namespace orvalis
