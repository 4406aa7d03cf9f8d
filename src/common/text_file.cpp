#include "common/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/error.hpp"

namespace orvalis {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw Error(path, 0, "cannot be read: " + why);
}

// Why a file of this kind is no input.
std::string kind_refusal(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

}  // namespace

void require_input_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) refuse(path, kind_refusal(st.st_mode));
        return;
    }
    const int e = errno;
    struct stat link {};
    if (e == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        refuse(path, "it is a link to " + shown_name(target) + ", which does not exist");
    }
    if (e == ELOOP) refuse(path, "it is a link that leads round a loop of links");
    refuse(path, std::strerror(e));
}

int open_input_file(const std::string& path) {
    require_input_file(path);
    // Not blocking: a named pipe swapped in after the check must not stop the open; the
    // descriptor's own kind is checked again below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) refuse(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        refuse(path, std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(path, kind_refusal(st.st_mode));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string read_text_file(const std::string& path) {
    // One read into a buffer of the file's size: PROCAR files run to hundreds of megabytes,
    // and a stream copy would hold them twice.
    const int fd = open_input_file(path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        refuse(path, std::strerror(e));
    }
    std::string out;
    const std::size_t expected = static_cast<std::size_t>(st.st_size);
    out.resize(expected > 0 ? expected : 65536);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            throw Error(path, 0, std::string("cannot be read: ") + std::strerror(e));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        // A regular file read to its announced size is complete; one more read confirms it
        // did not grow meanwhile only when the buffer is full.
        if (used == expected && expected > 0) {
            char probe;
            ssize_t more = ::read(fd, &probe, 1);
            if (more <= 0) break;
            out.resize(out.size() * 2);
            out[used++] = probe;
        }
    }
    ::close(fd);
    out.resize(used);
    return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        out.push_back(text.substr(start, stop - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

std::vector<std::string_view> split_tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0, n = line.size();
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (i < n) {
        while (i < n && blank(line[i])) ++i;
        std::size_t s = i;
        while (i < n && !blank(line[i])) ++i;
        if (i > s) out.push_back(line.substr(s, i - s));
    }
    return out;
}

}  // namespace orvalis
