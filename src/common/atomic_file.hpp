#pragma once
// Every file Orvalis writes goes to a temporary name in the target folder first and is then
// renamed over the target, so a failure (full disk, folder gone, no permission) never leaves
// a half-written file and never harms an earlier file of the same name. Files that belong
// together (KPOINTS and POINTS.json, the two or four CSV files of one export) are replaced as a
// group: all of them, or none.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvalis {

// The system calls used for writing, behind a seam so tests can inject failures.
struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*link)(const char* from, const char* to);
};

// The calls in force; tests may replace members and must restore them (see ScopedFileOps).
FileOps& file_ops();
FileOps system_file_ops();

// Writes `contents` to `path` atomically. Throws orvalis::Error naming `path` and the reason
// ("cannot write into folder /x: Permission denied"). No temporary file is left behind.
void write_file_atomically(const std::string& path, std::string_view contents);

// Files replaced together. write() puts each file's contents into a temporary file beside its
// target at once; commit() then renames them all into place. A failure of any write leaves every
// target as it was (the temporary files are removed, also when the group is dropped without a
// commit). Should a rename fail after others succeeded, those are undone: the earlier files are
// kept under a second temporary name (a hard link, where the file system has them) until the
// whole group is in place, and put back; files new to the folder are removed again.
// The temporary names are short (a dot, "orvalis", the process number and a counter), so a
// target name of any length the file system allows can be written.
class AtomicFileGroup {
  public:
    AtomicFileGroup() = default;
    ~AtomicFileGroup();
    AtomicFileGroup(const AtomicFileGroup&) = delete;
    AtomicFileGroup& operator=(const AtomicFileGroup&) = delete;

    // Throws orvalis::Error naming `path`, after which the group is empty.
    void write(const std::string& path, std::string_view contents);
    // Throws orvalis::Error naming the target that could not be replaced.
    void commit();

  private:
    struct Pending {
        std::string path, temporary;
    };
    void discard();
    std::vector<Pending> pending_;
};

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
