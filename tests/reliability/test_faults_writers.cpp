// Every file Orvalis writes, under the failures disks and folders really produce: no
// permission, a read-only file system, a folder that is gone or disappears while the file is
// written, a full disk, and failing fsync / close / rename. Each must give an orvalis::Error
// whose message names the file or folder and the reason, leave any earlier file of that name
// as it was, and leave no temporary file behind.
//
// Permission errors are injected through the FileOps seam (the tests run as root, for whom
// file modes do not stop writing); the read-only file system and the full disk are real small
// tmpfs mounts when the test may mount one, and injected otherwise.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "../analysis/procar_builder.hpp"
#include "analysis/csv_export.hpp"
#include "analysis/load_pipeline.hpp"
#include "bandplot/empty_plot.hpp"
#include "bandplot/figure_export.hpp"
#include "bandplot/plot_settings.hpp"
#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"
#include "figure/figure.hpp"
#include "kpath/k_points.hpp"
#include "kpath/kpoints_writer.hpp"
#include "session/plot_choices.hpp"

using namespace orvalis;
namespace fs = std::filesystem;

namespace {

// One writer of the program: writes its files into `folder`; `names` are the files it writes,
// in the order it writes them.
struct Writer {
    std::string what;
    std::vector<std::string> names;
    std::function<void(const std::string& folder)> write;
};

const LoadResult& example_load() {
    static const LoadResult r = load_electronic_properties(
        std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl", {"Cs", "Cl"}, EnergyWindow{});
    return r;
}

// A small two-channel Load, read from a folder written once.
const std::shared_ptr<const LoadResult>& spin_load() {
    static const std::shared_ptr<const LoadResult> r = [] {
        const fs::path d = fs::temp_directory_path() /
                           ("orvalis-writer-faults-spin-" + std::to_string(::getpid()));
        fs::create_directories(d);
        test::ProcarSpec up, down;
        down.energy = [](int i, int j) { return -1.7 + j + 0.125 * i; };
        auto write = [&](const std::string& name, const std::string& text) {
            std::ofstream(d / name, std::ios::binary) << text;
        };
        up.nk = down.nk = 4;
        write("PROCAR_band", test::spin_procar_text(up, down));
        up.nk = down.nk = 3;
        write("PROCAR_DOS", test::spin_procar_text(up, down));
        for (const auto& [name, text] : test::gaas_path_files()) write(name, text);
        auto load = std::make_shared<const LoadResult>(
            load_electronic_properties(d.string(), {"Ga", "As"}, EnergyWindow{}));
        fs::remove_all(d);
        return load;
    }();
    return r;
}

std::vector<Writer> writers() {
    std::vector<Writer> w;
    w.push_back({"Save as Default", {"~default.json"}, [](const std::string& folder) {
                     write_defaults_file(folder + "/~default.json", PlotSettings{});
                 }});
    w.push_back(
        {"KPOINTS and POINTS.json", {"POINTS.json", "KPOINTS"}, [](const std::string& folder) {
             K_points kp("Cubic, primitive, cP", 1, 1, 1, 90, 90, 90, 5);
             const auto table = kp.Kpoint_path();
             write_kpoints_files(folder, kp.ibrav, kp, table->points, table->path);
         }});
    w.push_back(
        {"CSV export", {"result_DOS.csv", "result_Band.csv"}, [](const std::string& folder) {
             write_csv_files(example_load(), folder + "/result");
         }});
    w.push_back(
        {"CSV export of both spin channels",
         {"result_DOS_up.csv", "result_Band_up.csv", "result_DOS_down.csv", "result_Band_down.csv"},
         [](const std::string& folder) {
             save_csv_files(spin_load(), ViewOptions{}, SpinChoice::both, folder + "/result");
         }});
    for (const char* name : {"figure.png", "figure.pdf", "figure.eps"})
        w.push_back({std::string("figure ") + name, {name}, [name](const std::string& folder) {
                         auto fig = create_empty_plot_figure(PlotSettings{}, -5, 5);
                         save_figure_file(*fig, folder + "/" + name, 10);
                     }});
    return w;
}

fs::path fresh_dir(const std::string& tag) {
    static int n = 0;
    fs::path d =
        fs::temp_directory_path() / ("orvalis-writer-faults-" + std::to_string(::getpid()) + "-" +
                                     tag + "-" + std::to_string(n++));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// The folder's files and their contents.
std::map<std::string, std::string> contents(const fs::path& d) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(d))
        out[e.path().filename().string()] = read_text_file(e.path().string());
    return out;
}

// Puts an earlier version of every file the writer writes into the folder.
std::map<std::string, std::string> earlier_files(const fs::path& d, const Writer& w) {
    for (const auto& name : w.names) std::ofstream(d / name) << "earlier " << name << "\n";
    return contents(d);
}

// Runs the writer, expecting an orvalis::Error whose message holds every text of `expect`.
void expect_failure(const Writer& w, const fs::path& folder, std::vector<std::string> expect) {
    try {
        w.write(folder.string());
        ADD_FAILURE() << w.what << ": no error";
    } catch (const Error& e) {
        const std::string msg = e.what();
        // ORVALIS_SHOW_MESSAGES=1 prints every message, to read them as the user would.
        if (std::getenv("ORVALIS_SHOW_MESSAGES"))
            std::printf("%s => %s\n", w.what.c_str(), msg.c_str());
        for (const auto& part : expect)
            EXPECT_NE(msg.find(part), std::string::npos)
                << w.what << ": \"" << part << "\" missing from the message: " << msg;
    }
}

// --- Injected failures through the FileOps seam --------------------------------------------

// State the injected calls read; the seam holds plain function pointers.
struct Injection {
    int fail_open_number = 0;  // fail the n-th open (1-based); 0: none
    int open_errno = 0;
    int opens = 0;
    int write_errno = 0;            // every write fails with it, after `partial_bytes`
    std::size_t partial_bytes = 0;  // bytes the first write still writes before the failure
    bool partial_done = false;
    int fsync_errno = 0;
    int close_errno = 0;
    int rename_errno = 0;
    int fail_rename_number = 0;  // fail only the n-th rename (1-based); 0: every one
    int renames = 0;
    std::string vanish_folder;  // removed at the first write
};
Injection inj;
FileOps real_ops = system_file_ops();

int injected_open(const char* path, int flags, mode_t mode) {
    ++inj.opens;
    if (inj.fail_open_number != 0 && inj.opens >= inj.fail_open_number) {
        errno = inj.open_errno;
        return -1;
    }
    return real_ops.open(path, flags, mode);
}

ssize_t injected_write(int fd, const void* buf, size_t count) {
    if (!inj.vanish_folder.empty()) {
        fs::remove_all(inj.vanish_folder);
        inj.vanish_folder.clear();
    }
    if (inj.write_errno == 0) return real_ops.write(fd, buf, count);
    if (inj.partial_bytes > 0 && !inj.partial_done && count > inj.partial_bytes) {
        inj.partial_done = true;
        return real_ops.write(fd, buf, inj.partial_bytes);
    }
    errno = inj.write_errno;
    return -1;
}

int injected_fsync(int fd) {
    if (inj.fsync_errno != 0) {
        errno = inj.fsync_errno;
        return -1;
    }
    return real_ops.fsync(fd);
}

int injected_close(int fd) {
    const int r = real_ops.close(fd);
    if (inj.close_errno != 0) {
        errno = inj.close_errno;
        return -1;
    }
    return r;
}

int injected_rename(const char* from, const char* to) {
    ++inj.renames;
    if (inj.rename_errno != 0 &&
        (inj.fail_rename_number == 0 || inj.renames == inj.fail_rename_number)) {
        errno = inj.rename_errno;
        return -1;
    }
    return real_ops.rename(from, to);
}

class Injected {
  public:
    explicit Injected(Injection i) {
        inj = std::move(i);
        FileOps& ops = file_ops();
        ops.open = injected_open;
        ops.write = injected_write;
        ops.fsync = injected_fsync;
        ops.close = injected_close;
        ops.rename = injected_rename;
    }
    ~Injected() { inj = Injection{}; }

  private:
    ScopedFileOps restore_;
};

struct InjectedCase {
    const char* name;
    Injection injection;
    const char* reason;  // strerror text expected in the message
};

std::vector<InjectedCase> injected_cases() {
    std::vector<InjectedCase> c;
    {
        Injection i;
        i.fail_open_number = 1;
        i.open_errno = EACCES;
        c.push_back({"no permission to create a file in the folder", i, "Permission denied"});
    }
    {
        Injection i;
        i.write_errno = ENOSPC;
        c.push_back({"disk full at the first write", i, "No space left on device"});
    }
    {
        Injection i;
        i.write_errno = ENOSPC;
        i.partial_bytes = 3;
        c.push_back({"disk full after a partial write", i, "No space left on device"});
    }
    {
        Injection i;
        i.write_errno = EDQUOT;
        c.push_back({"quota exceeded", i, "Disk quota exceeded"});
    }
    {
        Injection i;
        i.fsync_errno = EIO;
        c.push_back({"input/output error when flushing", i, "Input/output error"});
    }
    {
        Injection i;
        i.close_errno = ENOSPC;
        c.push_back(
            {"disk full reported at close (network file systems)", i, "No space left on device"});
    }
    {
        Injection i;
        i.rename_errno = EACCES;
        c.push_back({"the earlier file cannot be replaced", i, "Permission denied"});
    }
    return c;
}

}  // namespace

TEST(WriterFaults, EachInjectedFailureGivesAMessageKeepsEarlierFilesAndLeavesNoTemporary) {
    for (const Writer& w : writers()) {
        for (const InjectedCase& c : injected_cases()) {
            SCOPED_TRACE(w.what + ": " + c.name);
            const fs::path d = fresh_dir("injected");
            const auto before = earlier_files(d, w);
            {
                Injected guard(c.injection);
                expect_failure(w, d, {d.string(), c.reason});
            }
            EXPECT_EQ(contents(d), before);
        }
    }
}

// Writers of several files replace all of them or none: when any but the first fails, to be
// created or to be renamed into place after the others were, every file stays as it was.
TEST(WriterFaults, WhenALaterFileFailsEveryFileStaysAsItWas) {
    for (const Writer& w : writers()) {
        for (int n = 2; n <= static_cast<int>(w.names.size()); ++n) {
            for (const bool at_rename : {false, true}) {
                SCOPED_TRACE(w.what + ": file " + std::to_string(n) +
                             (at_rename ? " cannot be renamed" : " cannot be created"));
                const fs::path d = fresh_dir("later");
                const auto before = earlier_files(d, w);
                {
                    Injection i;
                    i.fail_open_number = at_rename ? 0 : n;
                    i.open_errno = ENOSPC;
                    i.fail_rename_number = at_rename ? n : 0;
                    i.rename_errno = at_rename ? EACCES : 0;
                    Injected guard(i);
                    expect_failure(w, d,
                                   {(d / w.names[static_cast<std::size_t>(n - 1)]).string(),
                                    at_rename ? "Permission denied" : "No space left on device"});
                }
                EXPECT_EQ(contents(d), before);
            }
        }
    }
}

TEST(WriterFaults, AFolderThatIsGoneGivesAMessageNamingIt) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        const fs::path d = fresh_dir("gone");
        fs::remove_all(d);
        expect_failure(w, d, {d.string(), "No such file or directory"});
        EXPECT_FALSE(fs::exists(d)) << "the writer created the folder again";
    }
}

// The folder is removed (by another program, or an unmounted drive) between the creation of
// the temporary file and its rename.
TEST(WriterFaults, AFolderThatDisappearsWhileWritingGivesAMessage) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        const fs::path d = fresh_dir("vanishing");
        earlier_files(d, w);
        {
            Injection i;
            i.vanish_folder = d.string();
            Injected guard(i);
            expect_failure(w, d, {d.string(), "No such file or directory"});
        }
        EXPECT_FALSE(fs::exists(d)) << "a file was written into a folder created again";
    }
}

// --- Real small file systems ---------------------------------------------------------------

namespace {

// A tmpfs of `kib` KiB mounted on a fresh folder, unmounted at the end; empty() when this
// process may not mount (not root, or no CAP_SYS_ADMIN in the container).
class SmallTmpfs {
  public:
    explicit SmallTmpfs(int kib) : dir_(fresh_dir("tmpfs")) {
        const std::string opts = "size=" + std::to_string(kib) + "k,mode=0777";
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, opts.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool empty() const { return !mounted_; }
    const fs::path& dir() const { return dir_; }
    bool remount_read_only() {
        return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the file system up to the last byte with a file named "filler".
    void fill() {
        std::ofstream f(dir_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (f.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        f.clear();
        f.close();
        // The stream buffers: top up byte by byte until the file system refuses.
        std::FILE* p = std::fopen((dir_ / "filler").c_str(), "ab");
        if (p != nullptr) {
            std::setvbuf(p, nullptr, _IONBF, 0);
            while (std::fputc('x', p) != EOF) {
            }
            std::fclose(p);
        }
    }

  private:
    fs::path dir_;
    bool mounted_ = false;
};

}  // namespace

TEST(WriterFaults, ARealFullDiskGivesAMessageKeepsEarlierFilesAndLeavesNoTemporary) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        SmallTmpfs disk(256);
        if (disk.empty()) GTEST_SKIP() << "cannot mount a tmpfs here; the injected cases cover it";
        const auto before = earlier_files(disk.dir(), w);
        disk.fill();
        const auto full = contents(disk.dir());
        expect_failure(w, disk.dir(), {disk.dir().string(), "No space left on device"});
        EXPECT_EQ(contents(disk.dir()), full);
        for (const auto& [name, text] : before) {
            if (name == "filler") continue;
            EXPECT_EQ(full.at(name), text);
        }
    }
}

TEST(WriterFaults, ARealReadOnlyFileSystemGivesAMessageAndKeepsEarlierFiles) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        SmallTmpfs disk(1024);
        if (disk.empty()) GTEST_SKIP() << "cannot mount a tmpfs here; the injected cases cover it";
        const auto before = earlier_files(disk.dir(), w);
        ASSERT_TRUE(disk.remount_read_only()) << std::strerror(errno);
        expect_failure(w, disk.dir(), {disk.dir().string(), "Read-only file system"});
        EXPECT_EQ(contents(disk.dir()), before);
    }
}
