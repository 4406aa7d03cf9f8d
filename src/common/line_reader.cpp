#include "common/line_reader.hpp"

#include <cstring>

namespace orvalis {

LineReader::LineReader(InputStream& in, std::size_t block) : in_(in), block_(block) {
    // A small plain file needs no buffer larger than itself.
    if (!in.compressed() && in.size_on_disk() > 0 && in.size_on_disk() < block_)
        block_ = static_cast<std::size_t>(in.size_on_disk()) + 64;
    buf_.resize(block_);
    p_ = end_ = buf_.data();
}

// Moves the unread bytes to the front of the buffer and reads more after them; the buffer grows
// only for a line longer than it.
void LineReader::refill() {
    const std::size_t have = static_cast<std::size_t>(end_ - p_);
    if (have > 0 && p_ != buf_.data()) std::memmove(buf_.data(), p_, have);
    if (buf_.size() - have < block_ / 2) buf_.resize(buf_.size() * 2);
    const std::size_t n = in_.read(buf_.data() + have, buf_.size() - have);
    if (n == 0) eof_ = true;
    p_ = buf_.data();
    end_ = p_ + have + n;
}

bool LineReader::next(std::string_view& line) {
    std::size_t searched = 0;
    const char* nl = nullptr;
    for (;;) {
        const std::size_t have = static_cast<std::size_t>(end_ - p_);
        if (have > searched &&
            (nl = static_cast<const char*>(std::memchr(p_ + searched, '\n', have - searched))))
            break;
        if (eof_) break;
        searched = have;
        refill();
    }
    if (!nl && p_ == end_) return false;
    const char* stop = nl ? nl : end_;
    line = std::string_view(p_, static_cast<std::size_t>(stop - p_));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    p_ = nl ? nl + 1 : end_;
    ended_ = nl != nullptr;
    ++number_;
    return true;
}

}  // namespace orvalis
