#pragma once
// Reading whole text files, with errors that name the file.
#include <string>
#include <string_view>
#include <vector>

namespace orvalis {

// The whole file as bytes. Throws orvalis::Error(path, 0, "cannot be read: ...").
std::string read_text_file(const std::string& path);

// Splits text into lines at "\n", dropping a "\r" before it; a final line end does not
// start another line (like reading a file as a list of lines).
std::vector<std::string_view> split_lines(std::string_view text);

// Whitespace-separated tokens of one line.
std::vector<std::string_view> split_tokens(std::string_view line);

}  // namespace orvalis
