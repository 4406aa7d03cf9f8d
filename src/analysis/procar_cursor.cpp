/*
 * Supplies the line walk with bytes: unread ones move to the buffer's front, new ones from the
 * file or stream follow, and the cursor's pointers are set anew.
 */
#include "analysis/procar_cursor.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/error.hpp"

namespace orvalis::procar_detail {

void LineCursor::refill() {
    std::vector<char>& buf = *buf_;
    const std::size_t have = static_cast<std::size_t>(end_ - p_);
    // Counts the consumed bytes before base_ and p_ are reset, so offset() gives the same value
    // before and after a refill.
    base_offset_ += static_cast<std::uint64_t>(p_ - base_);
    if (have > 0 && p_ != buf.data()) std::memmove(buf.data(), p_, have);
    if (have == buf.size()) {
        // A line longer than the buffer. Its number counts the line ends before it.
        if (!src_->size_known() && buf.size() >= max_stream_line)
            throw Error(
                *file_,
                index_ + 1 + static_cast<long>(std::count(buf.data(), buf.data() + have, '\n')),
                "this line is longer than " + std::to_string(max_stream_line) +
                    " bytes, far longer than any line of a PROCAR file; the file holds "
                    "something else");
        // May reallocate, leaving p_ and end_ dangling until they are set at the end.
        buf.resize(buf.size() * 2);
    }
    char* base = buf.data();
    std::size_t filled = have;
    // With 100 unread bytes in a 262144-byte buffer and read_size_ 262144, at most 262044 are
    // read. The limit always exceeds `have`, so a zero count below means the end, not a full
    // buffer.
    const std::size_t limit = std::min(buf.size(), have + std::max<std::size_t>(read_size_, 1));
    read_size_ = std::min(read_size_ * 2, buf.size());
    while (filled < limit) {
        ssize_t n = 0;
        if (src_->positional) {
            n = ::pread(src_->fd, base + filled, limit - filled, static_cast<off_t>(read_offset_));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw Error(*file_, 0, std::string("cannot be read: ") + std::strerror(errno));
            }
        } else {
            n = static_cast<ssize_t>(src_->stream->read(base + filled, limit - filled));
        }
        if (n == 0) {
            eof_ = true;
            break;
        }
        filled += static_cast<std::size_t>(n);
        read_offset_ += static_cast<std::uint64_t>(n);
    }
    base_ = p_ = base;
    end_ = base + filled;
}

}  // namespace orvalis::procar_detail
