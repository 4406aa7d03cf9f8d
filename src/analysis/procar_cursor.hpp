#pragma once
// Where the bytes of a PROCAR file come from and the walk over its lines. Internal to the PROCAR
// reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/procar_numbers.hpp"
#include "analysis/procar_reader.hpp"

namespace orvalis::procar_detail {

// Where the bytes of a PROCAR file come from: a text held in memory, a regular file, or a stream
// of chunks. A regular file is read with pread at any offset, so that parts of it can be read at
// once on several threads; a stream (a pipe, a decompressor) only in order, from where it stands.
struct Source {
    std::string_view text;
    bool in_memory = true;
    int fd = -1;
    bool positional = false;
    ChunkSource* stream = nullptr;  // when neither in memory nor positional
    std::uint64_t size = 0;         // bytes; the largest number when not known
    bool can_split() const { return in_memory || positional; }
    bool size_known() const { return in_memory || positional; }
};

// The longest line a stream may hold: the longest line VASP writes in a PROCAR file has a few
// hundred bytes, and a stream that never ends a line (a device of zeros, a file of other bytes)
// must not grow the buffer without end.
inline constexpr std::size_t max_stream_line = std::size_t{1} << 20;

// Walks the lines of a PROCAR text in order without copying them, from any byte offset on. The
// text is either held whole in memory or read from a file through one buffer of a few hundred
// kilobytes that is refilled as the walk goes on: a PROCAR file may run to gigabytes, and its
// bytes are needed only once. A line returned by next() stays valid until the next call. A
// final line end does not start another line, as when a file is read as a list of lines.
class LineCursor {
  public:
    static constexpr std::size_t chunk = std::size_t{256} << 10;

    // The bytes of `src` from `offset` on, after `lines_before` lines; a file is read through
    // `buffer`, which grows for a line longer than it, `first_read` bytes at first (a look at a
    // few lines), then twice as many each time until the buffer is filled at each read.
    LineCursor(const Source& src, const std::string& file, std::uint64_t offset, long lines_before,
               std::vector<char>& buffer, std::size_t first_read = chunk)
        : src_(&src), file_(&file), buf_(&buffer), index_(lines_before), read_size_(first_read) {
        if (src.in_memory) {
            base_ = src.text.data();
            p_ = base_ + std::min<std::uint64_t>(offset, src.text.size());
            end_ = base_ + src.text.size();
        } else {
            if (buffer.size() < chunk) buffer.resize(chunk);
            base_ = p_ = end_ = buffer.data();
            base_offset_ = read_offset_ = offset;
            eof_ = false;
        }
    }

    // The next line without its line end, or nullopt at the end of the text.
    std::optional<std::string_view> next() {
        std::string_view line;
        if (next_in_buffer(line)) return line;
        if (!more()) return std::nullopt;
        const char* nl = line_end();
        const char* stop = nl ? nl : end_;
        line = std::string_view(p_, static_cast<std::size_t>(stop - p_));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        p_ = nl ? nl + 1 : end_;
        ended_ = nl != nullptr;
        ++index_;
        return line;
    }

    // The next line when it lies whole in the buffer, as almost every line does; false when the
    // buffer must be refilled first or the text ends (next() does both).
    bool next_in_buffer(std::string_view& line) {
        if (p_ == end_) return false;
        const char* nl =
            static_cast<const char*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
        if (!nl) return false;
        const char* stop = nl != p_ && nl[-1] == '\r' ? nl - 1 : nl;
        line = std::string_view(p_, static_cast<std::size_t>(stop - p_));
        p_ = nl + 1;
        ended_ = true;
        ++index_;
        return true;
    }

    // Steps over one line; false at the end of the text.
    bool skip() {
        if (p_ != end_)
            if (const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_))) {
                p_ = static_cast<const char*>(nl) + 1;
                ++index_;
                return true;
            }
        if (!more()) return false;
        const char* nl = line_end();
        p_ = nl ? nl + 1 : end_;
        ++index_;
        return true;
    }

    // The next line as next() would return it, without taking it; valid until the cursor moves.
    std::optional<std::string_view> look() {
        if (!more()) return std::nullopt;
        const char* nl = line_end();
        const char* stop = nl ? nl : end_;
        std::string_view line(p_, static_cast<std::size_t>(stop - p_));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    // Steps over lines that hold nothing but blanks, stopping at the start of the first other
    // line (or at the end of the text); the number of lines stepped over.
    long skip_blank_lines() {
        long n = 0;
        for (;;) {
            const char* q = p_;
            while (q != end_ && is_blank(*q)) ++q;
            if (q != end_) {
                if (*q != '\n') return n;
                p_ = q + 1;
            } else {
                // The line goes on past the bytes at hand, or the text ends.
                if (!more()) return n;
                const char* nl = line_end();
                const char* stop = nl ? nl : end_;
                for (const char* r = p_; r != stop; ++r)
                    if (!is_blank(*r)) return n;
                p_ = nl ? nl + 1 : end_;
            }
            ++index_;
            ++n;
        }
    }

    // The first line from here on that is not blank, without taking any line, and in `blanks`
    // the number of blank lines before it; nullopt when only blank lines follow.
    std::optional<std::string_view> look_past_blank_lines(long& blanks) {
        blanks = 0;
        std::size_t at = 0;  // the line looked at starts at p_ + at
        for (;;) {
            if (at == static_cast<std::size_t>(end_ - p_) && !more_after(at)) return std::nullopt;
            const char* nl = line_end(at);
            const char* b = p_ + at;
            const char* stop = nl ? nl : end_;
            const char* r = b;
            while (r != stop && is_blank(*r)) ++r;
            if (r != stop) {
                std::string_view line(b, static_cast<std::size_t>(stop - b));
                if (line.back() == '\r') line.remove_suffix(1);
                return line;
            }
            ++blanks;
            if (!nl) return std::nullopt;
            at = static_cast<std::size_t>(nl + 1 - p_);
        }
    }

    // Whether the line last returned by next() ended with a line end.
    bool line_ended() const { return ended_; }

    // Lines walked over so far, those before the starting offset included.
    long lines_read() const { return index_; }

    // 1-based number of the line that next() returns next.
    long next_line_number() const { return index_ + 1; }

    // Byte offset in the text of the line that next() returns next.
    std::uint64_t offset() const { return base_offset_ + static_cast<std::uint64_t>(p_ - base_); }

    // Bytes not yet walked over.
    std::uint64_t remaining_bytes() const {
        const std::uint64_t at = offset();
        return at <= src_->size ? src_->size - at : 0;
    }

  private:
    bool more() {
        if (p_ == end_ && !eof_) refill();
        return p_ != end_;
    }

    // Whether bytes follow the first `at` unread ones, reading on as needed.
    bool more_after(std::size_t at) {
        while (static_cast<std::size_t>(end_ - p_) <= at && !eof_) refill();
        return static_cast<std::size_t>(end_ - p_) > at;
    }

    // The line end of the line that starts `from` bytes after p_, reading on as needed; nullptr
    // when the text ends without one.
    const char* line_end(std::size_t from = 0) {
        std::size_t searched = from;
        for (;;) {
            const std::size_t have = static_cast<std::size_t>(end_ - p_);
            if (have > searched)
                if (const void* nl = std::memchr(p_ + searched, '\n', have - searched))
                    return static_cast<const char*>(nl);
            if (eof_) return nullptr;
            searched = std::max(searched, have);
            refill();
        }
    }

    // Moves the unread bytes to the front of the buffer and reads more after them.
    void refill();

    const Source* src_;
    const std::string* file_;
    std::vector<char>* buf_;
    const char* base_ = nullptr;  // the byte at base_offset_
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    std::uint64_t base_offset_ = 0;
    std::uint64_t read_offset_ = 0;  // where the next read of the file starts
    bool eof_ = true;
    long index_ = 0;  // lines consumed so far
    bool ended_ = true;
    std::size_t read_size_;  // bytes of the next read
};

}  // namespace orvalis::procar_detail
