#include "analysis/procar_cursor.hpp"

#include <unistd.h>

#include <cerrno>

#include "common/error.hpp"

namespace orvalis::procar_detail {

void LineCursor::refill() {
    std::vector<char>& buf = *buf_;
    const std::size_t have = static_cast<std::size_t>(end_ - p_);
    base_offset_ += static_cast<std::uint64_t>(p_ - base_);
    if (have > 0 && p_ != buf.data()) std::memmove(buf.data(), p_, have);
    if (have == buf.size()) buf.resize(buf.size() * 2);  // a line longer than the buffer
    char* base = buf.data();
    std::size_t filled = have;
    const std::size_t limit = std::min(buf.size(), have + std::max<std::size_t>(read_size_, 1));
    read_size_ = std::min(read_size_ * 2, buf.size());
    while (filled < limit) {
        const ssize_t n = src_->positional ? ::pread(src_->fd, base + filled, limit - filled,
                                                     static_cast<off_t>(read_offset_))
                                           : ::read(src_->fd, base + filled, limit - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(*file_, 0, std::string("cannot be read: ") + std::strerror(errno));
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
