/*
 * Hands out a file's bytes in order through read, which takes them straight from the descriptor
 * or, when gz_ is set, through zlib. For gzip data, fill_input loads compressed blocks and
 * inflate_into turns them into text, carrying on across members. A short count from read means the
 * end of the data or a fault; the fault is kept in pending_error_ and thrown by the next call.
 */
#include "common/input_stream.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "common/error.hpp"

namespace orvalis {

// The name must be longer than the suffix, so a file called just ".gz" is read plainly.
bool has_gz_suffix(std::string_view path) {
    return path.size() > 3 && path.substr(path.size() - 3) == ".gz";
}

// The state of inflating: zlib's stream and the compressed bytes read ahead of it.
struct InputStream::Gz {
    z_stream z{};
    std::vector<unsigned char> in;  // compressed bytes read ahead
    bool input_ended = false;       // the file has no more compressed bytes
    bool member_ended = false;      // the last gzip member was inflated to its end mark
    std::uint64_t members = 0;
    // Frees zlib's own memory. If inflateInit2 failed, the stream has no state and inflateEnd
    // merely returns an error code.
    ~Gz() { inflateEnd(&z); }
};

InputStream::InputStream(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) fail_read(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed by
        // hand. errno is saved first because close may change it.
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        fail_read(e);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw Error(path_, 0, "cannot be read: it is a folder");
    }
    if (S_ISREG(st.st_mode)) {
        size_ = static_cast<std::uint64_t>(st.st_size);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (has_gz_suffix(path_)) {
        gz_ = std::make_unique<Gz>();
        // 256 KB at a time, or the whole of a smaller file.
        gz_->in.resize(size_ > 0 && size_ < (std::uint64_t{256} << 10)
                           ? static_cast<std::size_t>(size_) + 64
                           : std::size_t{256} << 10);
        // 16 + 15: gzip data only (header and trailer checked, CRC included), 32 KB window.
        if (inflateInit2(&gz_->z, 16 + MAX_WBITS) != Z_OK) {
            ::close(fd_);
            fd_ = -1;
            throw Error(path_, 0, "cannot be read: zlib could not start inflating");
        }
    }
}

InputStream::~InputStream() {
    if (fd_ >= 0) ::close(fd_);
}

void InputStream::fail_read(int err) const {
    throw Error(path_, 0, std::string("cannot be read: ") + std::strerror(err));
}

std::size_t InputStream::read(char* buf, std::size_t n) {
    if (pending_error_) std::rethrow_exception(pending_error_);
    std::size_t got = 0;
    try {
        if (gz_)
            inflate_into(buf, n, got);
        else
            read_plain(buf, n, got);
    } catch (...) {
        // The bytes read before the fault are handed out first; the fault comes with the next
        // read, and with every read after it.
        pending_error_ = std::current_exception();
        // A fault after 300 good bytes returns 300 and is thrown by the following call; with no
        // bytes read it is thrown at once.
        if (got == 0) throw;
    }
    return got;
}

void InputStream::read_plain(char* buf, std::size_t n, std::size_t& got) {
    // One system read may return less than was asked, from a pipe for instance, so the loop goes
    // on until the buffer is full or the file ends.
    while (got < n) {
        const ssize_t r = ::read(fd_, buf + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            fail_read(errno);
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
}

// Called only when avail_in is 0, since it overwrites the buffer that next_in points into. The end
// is remembered, so later calls do not read the file again.
bool InputStream::fill_input() {
    Gz& g = *gz_;
    if (g.input_ended) return false;
    for (;;) {
        const ssize_t r = ::read(fd_, g.in.data(), g.in.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            fail_read(errno);
        }
        if (r == 0) {
            g.input_ended = true;
            return false;
        }
        g.z.next_in = g.in.data();
        g.z.avail_in = static_cast<uInt>(r);
        return true;
    }
}

void InputStream::inflate_into(char* buf, std::size_t n, std::size_t& got) {
    Gz& g = *gz_;
    while (got < n) {
        if (g.member_ended) {
            // Another member may follow (files joined by cat); anything else is refused.
            if (g.z.avail_in == 0 && !fill_input()) return;
            // Only the first byte of the gzip mark is tested, as the second may not be in the
            // buffer yet; inflate checks the rest of the header.
            if (g.z.next_in[0] != 0x1f)
                throw Error(path_, 0,
                            "holds bytes after the end of its compressed data that are not "
                            "gzip data; the file is damaged");
            // Readies zlib for the next member without touching next_in and avail_in, so
            // compressed bytes already read are kept.
            if (inflateReset(&g.z) != Z_OK)
                throw Error(path_, 0, "cannot be read: zlib could not start inflating");
            g.member_ended = false;
        }
        if (g.z.avail_in == 0 && !fill_input()) {
            if (g.members == 0 && g.z.total_in == 0)
                throw Error(path_, 0, "is empty; expected gzip data (the name ends in .gz)");
            throw Error(path_, 0,
                        "the compressed data ends before its end mark; the file looks cut short");
        }
        // avail_out is a uInt, which is narrower than size_t on 64-bit systems, so the request is
        // capped at 1 GiB a turn; 3 GiB takes at least three turns.
        const std::size_t want = std::min<std::size_t>(n - got, std::size_t{1} << 30);
        g.z.next_out = reinterpret_cast<unsigned char*>(buf + got);
        g.z.avail_out = static_cast<uInt>(want);
        const int r = inflate(&g.z, Z_NO_FLUSH);
        // Counted before the result is judged, so the bytes inflated ahead of a fault still reach
        // the caller.
        got += want - g.z.avail_out;
        if (r == Z_STREAM_END) {
            g.member_ended = true;
            ++g.members;
            continue;
        }
        // Z_BUF_ERROR says only that no progress was possible with the given input and space, not
        // that the data is damaged; the loop then refills or ends.
        if (r == Z_OK || r == Z_BUF_ERROR) continue;
        if (r == Z_MEM_ERROR) throw std::bad_alloc();
        std::string what = g.z.msg ? g.z.msg : "damaged data";
        // inflateReset sets total_out back to 0, so `members` is what tells a wrong first header
        // from one in a later member.
        if (g.members == 0 && g.z.total_out == 0 && what == "incorrect header check")
            throw Error(path_, 0, "is not gzip data (the name ends in .gz)");
        throw Error(path_, 0, "the compressed data is damaged (zlib: " + what + ")");
    }
}

}  // namespace orvalis
