/*
 * Replaces files by writing each to a temporary name, flushing it to disk and renaming it over its
 * target. AtomicFileGroup::write adds a finished temporary to pending_; commit renames them in
 * that order and undoes the earlier renames when one fails; the destructor removes what was not
 * committed. The calls that change files go through the one table behind file_ops, so a member
 * replaced there affects every group in the process.
 */
#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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
int sys_link(const char* a, const char* b) { return ::link(a, b); }

// For messages only: "out" gives ".", "/out" gives "/" and "run/out" gives "run".
std::string folder_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A fresh name in the folder of `path`, short whatever the length of the target's own name:
// ".orvalis-PID-N".
std::string temporary_name(const std::string& path) {
    // One atomic counter serves the whole process, so calls from different threads get different
    // numbers until it wraps. The name keeps the target's folder because rename cannot move a file
    // between file systems.
    static std::atomic<unsigned> counter{0};
    auto slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return dir + ".orvalis-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

}  // namespace

FileOps system_file_ops() {
    return FileOps{sys_open, sys_write, sys_fsync, sys_close, sys_rename, sys_unlink, sys_link};
}

FileOps& file_ops() {
    static FileOps ops = system_file_ops();
    return ops;
}

AtomicFileGroup::~AtomicFileGroup() { discard(); }

void AtomicFileGroup::discard() {
    for (const Pending& p : pending_) file_ops().unlink(p.temporary.c_str());
    pending_.clear();
}

void AtomicFileGroup::write(const std::string& path, std::string_view contents) {
    FileOps& ops = file_ops();
    std::string tmp;
    int fd = -1;
    // A name left by another program (or an earlier run with the same process number) is
    // passed over for the next one.
    for (int tries = 0; tries < 100; ++tries) {
        tmp = temporary_name(path);
        // O_EXCL makes open fail with EEXIST when the name is taken, so an existing file is not
        // opened here. The umask narrows 0666 as for any new file.
        fd = ops.open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        const int e = errno;
        discard();
        throw Error(
            path, 0,
            "cannot write into folder " + shown_name(folder_of(path)) + ": " + std::strerror(e));
    }
    // The error number comes in as an argument, read before close and unlink can overwrite errno.
    auto fail = [&](const char* what, int e) {
        ops.close(fd);
        ops.unlink(tmp.c_str());
        discard();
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
        // A write of 0 bytes sets no errno and could repeat for ever, so it is reported as EIO.
        if (n == 0) fail("cannot be written", EIO);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The contents must be on disk before the rename; otherwise a crash could leave the target
    // name on an empty or partial file.
    if (ops.fsync(fd) != 0) fail("cannot be written", errno);
    // close can still report a failed write, for instance on a network file system. fail is not
    // used here because it would close the descriptor a second time.
    if (ops.close(fd) != 0) {
        const int e = errno;
        ops.unlink(tmp.c_str());
        discard();
        throw Error(path, 0, std::string("cannot be written: ") + std::strerror(e));
    }
    pending_.push_back({path, tmp});
}

void AtomicFileGroup::commit() {
    FileOps& ops = file_ops();
    const std::size_t n = pending_.size();
    // With more than one file, each earlier file is kept under a second name (a hard link) until
    // every rename succeeded, so that a late failure can put the earlier ones back.
    std::vector<bool> existed(n, false);
    std::vector<std::string> kept(n);
    if (n > 1) {
        for (std::size_t i = 0; i < n; ++i) {
            struct stat st {};
            // lstat looks at a symbolic link itself, not at what it points to, because rename
            // replaces the link.
            existed[i] = ::lstat(pending_[i].path.c_str(), &st) == 0;
            if (!existed[i] || S_ISDIR(st.st_mode)) continue;
            std::string name = temporary_name(pending_[i].path);
            if (ops.link(pending_[i].path.c_str(), name.c_str()) == 0) kept[i] = std::move(name);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (ops.rename(pending_[i].temporary.c_str(), pending_[i].path.c_str()) == 0) continue;
        const int e = errno;
        // With three files and a failure at i = 2, files 0 and 1 are undone: one with a kept link
        // is renamed back, one that was new is removed.
        for (std::size_t j = 0; j < i; ++j) {
            if (!kept[j].empty())
                ops.rename(kept[j].c_str(), pending_[j].path.c_str());
            else if (!existed[j])
                ops.unlink(pending_[j].path.c_str());
        }
        for (std::size_t j = i; j < n; ++j)
            if (!kept[j].empty()) ops.unlink(kept[j].c_str());
        const std::string failed = pending_[i].path;
        // The first i temporaries were renamed away, so their entries go before discard unlinks
        // the rest. The failed path is copied beforehand because erase and discard destroy the
        // entry that holds it.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
        discard();
        throw Error(failed, 0, std::string("cannot be replaced: ") + std::strerror(e));
    }
    for (const std::string& name : kept)
        if (!name.empty()) ops.unlink(name.c_str());
    pending_.clear();
}

void write_file_atomically(const std::string& path, std::string_view contents) {
    AtomicFileGroup file;
    file.write(path, contents);
    file.commit();
}

}  // namespace orvalis
