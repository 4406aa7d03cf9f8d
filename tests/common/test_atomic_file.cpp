/*
 * Writes, replaces and fails to replace files through write_file_atomically and AtomicFileGroup,
 * then looks at the texts and at the number of entries in the folder, so that a leftover temporary
 * shows up as well as wrong contents. Failures are made by putting functions into file_ops() that
 * set errno and return -1, inside a block that holds a ScopedFileOps. The group test steers its
 * functions through the globals failing, opens, writes and renames, which have to be set before
 * the group starts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"

using namespace orvalis;
namespace fs = std::filesystem;

namespace {

// The process id keeps test programs running at the same time apart. Within one process the same
// name gives the same path, emptied first, so the cases that reuse "group" start without the files
// of the case before.
fs::path fresh_dir(const char* name) {
    fs::path d = fs::temp_directory_path() /
                 (std::string("orvalis-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::size_t entries(const fs::path& d) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(d), fs::directory_iterator()));
}

}  // namespace

TEST(AtomicFile, WritesAndReplaces) {
    auto d = fresh_dir("write");
    auto p = (d / "out.txt").string();
    write_file_atomically(p, "first");
    write_file_atomically(p, "second\n");
    EXPECT_EQ(read_text_file(p), "second\n");
    EXPECT_EQ(entries(d), 1u);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    auto d = fresh_dir("fail");
    auto p = (d / "out.txt").string();
    write_file_atomically(p, "old");
    {
        ScopedFileOps guard;
        file_ops().write = [](int, const void*, size_t) -> ssize_t {
            // The error text is looked up from errno, so it has to be set before the failing
            // return.
            errno = ENOSPC;
            return -1;
        };
        try {
            write_file_atomically(p, "new");
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), p);
            EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos);
        }
    }
    EXPECT_EQ(read_text_file(p), "old");
    EXPECT_EQ(entries(d), 1u);
}

TEST(AtomicFile, MissingFolderIsNamedInTheMessage) {
    auto d = fresh_dir("gone");
    fs::remove_all(d);
    try {
        write_file_atomically((d / "x").string(), "x");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(d.string()), std::string::npos) << e.what();
    }
}

// The temporary file must not make a name that the file system allows too long for it.
TEST(AtomicFile, NamesUpToTheFileSystemsLimitAreWritten) {
    auto d = fresh_dir("long");
    for (std::size_t length : {239u, 250u, 255u}) {
        const auto p = (d / std::string(length, 'n')).string();
        write_file_atomically(p, "first");
        write_file_atomically(p, "second");
        EXPECT_EQ(read_text_file(p), "second") << length;
    }
    AtomicFileGroup pair;
    pair.write((d / std::string(255, 'a')).string(), "a");
    pair.write((d / std::string(255, 'b')).string(), "b");
    pair.commit();
    EXPECT_EQ(read_text_file((d / std::string(255, 'b')).string()), "b");
    // Three names from the loop and two from the group; a sixth entry would be a leftover
    // temporary.
    EXPECT_EQ(entries(d), 5u);
}

namespace {

// Which call of the group's writing fails: the n-th (1-based) open, write or rename.
struct Failure {
    const char* what;
    int open = 0, write = 0, rename = 0;
};
Failure failing;
int opens, writes, renames;

// Counts from 1 and fails at equality, so a 0 in Failure never matches, and calls after the
// failing one work again, which leaves the group able to undo its steps. The others go to
// system_file_ops(); file_ops() would lead straight back here.
int failing_open(const char* p, int f, mode_t m) {
    if (++opens == failing.open) {
        errno = ENOSPC;
        return -1;
    }
    return system_file_ops().open(p, f, m);
}
// Counts calls, not files: the third write belongs to the third file as long as each short text
// goes out in one call.
ssize_t failing_write(int fd, const void* b, size_t n) {
    if (++writes == failing.write) {
        errno = EIO;
        return -1;
    }
    return system_file_ops().write(fd, b, n);
}
int failing_rename(const char* a, const char* b) {
    if (++renames == failing.rename) {
        errno = EACCES;
        return -1;
    }
    return system_file_ops().rename(a, b);
}

// Keyed by name because directory iteration has no fixed order; two snapshots are equal when names
// and texts all agree.
std::map<std::string, std::string> folder_contents(const fs::path& d) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(d))
        out[e.path().filename().string()] = read_text_file(e.path().string());
    return out;
}

}  // namespace

// Three files replaced as one group: a failure at any step, also a rename after others
// succeeded, leaves the folder exactly as it was, earlier files and absent ones alike.
TEST(AtomicFileGroup, ReplacesEveryFileOrNone) {
    const Failure failures[] = {
        {"the second file cannot be created", 2, 0, 0},
        {"the third file cannot be written", 0, 3, 0},
        {"the first rename fails", 0, 0, 1},
        {"the third rename fails after two succeeded", 0, 0, 3},
    };
    const char* names[] = {"POINTS.json", "KPOINTS", "new.csv"};
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        auto d = fresh_dir("group");
        write_file_atomically((d / names[0]).string(), "old points");
        write_file_atomically((d / names[1]).string(), "old kpoints");
        const auto before = folder_contents(d);
        {
            ScopedFileOps guard;
            failing = f;
            opens = writes = renames = 0;
            file_ops().open = failing_open;
            file_ops().write = failing_write;
            file_ops().rename = failing_rename;
            // Declared after guard and so destroyed before it, while the counting functions are
            // still in place. The folder is compared once both are gone.
            AtomicFileGroup group;
            try {
                for (const char* name : names) group.write((d / name).string(), "new");
                group.commit();
                // Unlike FAIL(), this does not return from the test, so the remaining cases still
                // run.
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_NE(e.file().find(d.string()), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(folder_contents(d), before);
    }
    auto d = fresh_dir("group");
    write_file_atomically((d / names[0]).string(), "old");
    AtomicFileGroup group;
    for (const char* name : names) group.write((d / name).string(), name);
    // Until commit() the new text must not be visible under the final name.
    EXPECT_EQ(read_text_file((d / names[0]).string()), "old");
    group.commit();
    for (const char* name : names) EXPECT_EQ(read_text_file((d / name).string()), name);
    EXPECT_EQ(entries(d), 3u);
}

TEST(TextFile, SplitsLinesAndTokens) {
    // The \r goes with its line end, the empty line is kept, and the last \n starts no fourth
    // line.
    auto lines = split_lines("a b\r\n\n c\t d \n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a b");
    EXPECT_EQ(lines[1], "");
    auto t = split_tokens(lines[2]);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1], "d");
    EXPECT_THROW(read_text_file("/nonexistent/file"), Error);
}
