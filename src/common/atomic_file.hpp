#pragma once
// Every file Orvalis writes goes to a temporary name in the target folder first and is then
// renamed over the target, so a failure (full disk, folder gone, no permission) never leaves
// a half-written file and never harms an earlier file of the same name.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace orvalis {

// The system calls used for writing, behind a seam so tests can inject failures.
struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The calls in force; tests may replace members and must restore them (see ScopedFileOps).
FileOps& file_ops();
FileOps system_file_ops();

// Writes `contents` to `path` atomically. Throws orvalis::Error naming `path` and the reason
// ("cannot write into folder /x: Permission denied"). No temporary file is left behind.
void write_file_atomically(const std::string& path, std::string_view contents);

// Restores the real system calls when it goes out of scope.
class ScopedFileOps {
  public:
    ScopedFileOps() : saved_(file_ops()) {}
    ~ScopedFileOps() { file_ops() = saved_; }
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;

  private:
    FileOps saved_;
};

}  // namespace orvalis
