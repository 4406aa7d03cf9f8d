#pragma once
// The lines of an input file in order, through one buffer, with their numbers for messages.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_stream.hpp"

namespace orvalis {

class LineReader {
  public:
    explicit LineReader(InputStream& in, std::size_t block = std::size_t{256} << 10);

    // The next line without its line end ("\n" or "\r\n"), valid until the next call; false at
    // the end of the text. A final line end does not start another line.
    bool next(std::string_view& line);

    // 1-based number of the line last returned (0 before the first).
    long number() const { return number_; }
    // Whether the line last returned ended with a line end: the last line of a file that was
    // cut short has none.
    bool ended() const { return ended_; }
    const std::string& path() const { return in_.path(); }

  private:
    void refill();

    InputStream& in_;
    std::vector<char> buf_;
    std::size_t block_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool eof_ = false;
    long number_ = 0;
    bool ended_ = true;
};

}  // namespace orvalis
