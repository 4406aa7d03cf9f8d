#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"

using namespace orvalis;
namespace fs = std::filesystem;

namespace {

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

TEST(TextFile, SplitsLinesAndTokens) {
    auto lines = split_lines("a b\r\n\n c\t d \n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a b");
    EXPECT_EQ(lines[1], "");
    auto t = split_tokens(lines[2]);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1], "d");
    EXPECT_THROW(read_text_file("/nonexistent/file"), Error);
}
