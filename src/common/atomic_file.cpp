#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/error.hpp"

namespace orvalis {

namespace {

int sys_open(const char* p, int f, mode_t m) { return ::open(p, f, m); }
ssize_t sys_write(int fd, const void* b, size_t n) { return ::write(fd, b, n); }
int sys_fsync(int fd) { return ::fsync(fd); }
int sys_close(int fd) { return ::close(fd); }
int sys_rename(const char* a, const char* b) { return ::rename(a, b); }
int sys_unlink(const char* p) { return ::unlink(p); }

std::string folder_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string temp_name_for(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    auto slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

}  // namespace

FileOps system_file_ops() {
    return FileOps{sys_open, sys_write, sys_fsync, sys_close, sys_rename, sys_unlink};
}

FileOps& file_ops() {
    static FileOps ops = system_file_ops();
    return ops;
}

void write_file_atomically(const std::string& path, std::string_view contents) {
    FileOps& ops = file_ops();
    const std::string tmp = temp_name_for(path);
    int fd = ops.open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int e = errno;
        throw Error(path, 0,
                    "cannot write into folder " + folder_of(path) + ": " + std::strerror(e));
    }
    auto fail = [&](const char* what, int e) {
        ops.close(fd);
        ops.unlink(tmp.c_str());
        throw Error(path, 0, std::string(what) + ": " + std::strerror(e));
    };
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ops.write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot be written", errno);
        }
        if (n == 0) fail("cannot be written", EIO);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (ops.fsync(fd) != 0) fail("cannot be written", errno);
    if (ops.close(fd) != 0) {
        int e = errno;
        ops.unlink(tmp.c_str());
        throw Error(path, 0, std::string("cannot be written: ") + std::strerror(e));
    }
    if (ops.rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ops.unlink(tmp.c_str());
        throw Error(path, 0, std::string("cannot be replaced: ") + std::strerror(e));
    }
}

}  // namespace orvalis
