// Calculation folders whose files are not regular files: a named pipe nobody writes into, a
// device, a link that leads nowhere or round a loop. Open File's check and every reader of the
// Load refuse each by name before reading from it; links that reach a regular file are read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "../temp_folder.hpp"
#include "common/error.hpp"
#include "session/calculation_folder.hpp"

namespace {

namespace fs = std::filesystem;
using orvalis::test::TempFolder;

const std::string example = std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl";

// A folder whose five files are links to those of the example folder.
void link_example(const TempFolder& f) {
    for (std::string_view name : orvalis::calculation_file_names())
        fs::create_symlink(example + "/" + std::string(name), f.file(std::string(name)));
}

// Should a reader open a named pipe after all, this opens the pipe's other end now and then,
// so that the reader sees an empty file instead of waiting for ever and the test fails.
class PipeRelease {
  public:
    explicit PipeRelease(std::string fifo)
        : thread_([this, fifo = std::move(fifo)] {
              while (!stop_) {
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~PipeRelease() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Kind {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* refusal;  // in the message; empty: the file is read
};

// Expects `run` to throw an orvalis::Error for `path` whose message holds `refusal`.
void expect_refused(const std::function<void()>& run, const std::string& path,
                    const std::string& refusal) {
    try {
        run();
        ADD_FAILURE() << "accepted";
    } catch (const orvalis::Error& e) {
        EXPECT_EQ(e.file(), path) << e.what();
        EXPECT_NE(std::string(e.what()).find(refusal), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(HostileFolders, EachFileThatIsNoRegularFileIsRefusedByNameBeforeAnyRead) {
    const std::vector<Kind> kinds = {
        {"a named pipe without a writer",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "cannot be read: it is a named pipe, not a regular file"},
        // /dev/null rather than /dev/zero: a reader that failed to refuse the device would
        // read /dev/zero until the memory ran out.
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
         "cannot be read: it is a device, not a regular file"},
        {"a link that leads nowhere",
         [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
         "cannot be read: it is a link to"},
        {"a link that leads round a loop", [](const std::string& p) { fs::create_symlink(p, p); },
         "cannot be read: it is a link that leads round a loop of links"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); },
         "cannot be read: it is a folder"},
    };
    for (std::string_view file : orvalis::calculation_file_names()) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(file) + " as " + kind.what);
            TempFolder f;
            link_example(f);
            const std::string path = f.file(std::string(file));
            fs::remove(path);
            kind.make(path);
            PipeRelease release(path);
            expect_refused([&] { orvalis::open_calculation_folder(f.path()); }, path, kind.refusal);
            // The readers themselves, without Open File's check before them.
            expect_refused(
                [&] {
                    orvalis::load_folder(f.path(), {"Cs", "Cl"}, orvalis::EnergyTexts{});
                },
                path, kind.refusal);
        }
    }

    // Links that reach regular files are read as the files.
    TempFolder f;
    link_example(f);
    const orvalis::LoadResult r = orvalis::open_and_load(f.path(), orvalis::EnergyTexts{});
    EXPECT_EQ(r.ticks.size(), 7u);
}
