#pragma once
// Reading VASP's plain text outputs (EIGENVAL, DOSCAR, OUTCAR) line by line, plain or gzipped,
// with messages "FILE:LINE: expected ..., found ..." for every line that is not what its place
// requires.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_stream.hpp"
#include "common/line_reader.hpp"

namespace orvalis {

// Whitespace-separated tokens of one line, kept in a fixed array: the lines read here hold a
// few dozen numbers at most. `count` is the true number of tokens.
struct LineTokens {
    static constexpr std::size_t max = 80;
    std::string_view tok[max];
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return tok[i]; }
};
void tokenize(std::string_view line, LineTokens& t);

// The line as a message shows it: quoted and cut short, or "an empty line".
std::string quote_line(std::string_view line);

// A text file read line by line.
class VaspTextFile {
  public:
    explicit VaspTextFile(const std::string& path) : in_(path), lines_(in_) {}

    // The next line; false at the end of the file.
    bool next(std::string_view& line) { return lines_.next(line); }
    // The next line, which must be there: else "expected WHAT, found the end of the file" with
    // `note` after it.
    std::string_view need(const std::string& what, const std::string& note = "");
    // The next line that holds anything but blanks; false at the end of the file.
    bool next_nonblank(std::string_view& line);

    long line() const { return lines_.number(); }  // number of the line last read
    bool ended() const { return lines_.ended(); }
    const std::string& path() const { return in_.path(); }
    [[noreturn]] void fail(long line, const std::string& reason) const;
    // Refuses the line last read when the file ends inside it.
    void require_line_end() const;

  private:
    InputStream in_;
    LineReader lines_;
};

}  // namespace orvalis
