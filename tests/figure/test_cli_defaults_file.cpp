// The headless plot draws with the defaults file of its working directory, as the desktop
// program does at start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string out;
};

// Standard error is joined into out, so reports can be searched there. The cd happens in the child
// shell and leaves the test's own working directory alone.
Outcome run_in(const fs::path& dir, const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && " + ORVALIS_CLI + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    Outcome o{0, ""};
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) o.out.append(buf, n);
    // The output is read to its end first; pclose then waits for the shell and gives the wait
    // status that holds the exit code.
    o.status = WEXITSTATUS(pclose(p));
    return o;
}

}  // namespace

TEST(PlotCommandDefaultsFile, ABrokenFileIsReportedAndTheBuiltInValuesDraw) {
    const fs::path folder = fs::path(ORVALIS_SOURCE_DIR) / "examples" / "model-CsCl";
    if (!fs::exists(folder)) GTEST_SKIP() << "example folder not present";
    const fs::path dir = fs::temp_directory_path() / ("orvalis-cli-defaults-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream f(dir / "~default.json");
        // Well-formed JSON whose fault lies in one value, the text given for size_band_x; the
        // output must name that key.
        f << "{\"font\": \"Arial\", \"size_band_x\": \"big\"}";
    }
    // The relative fig.png lands in dir, the folder the command runs in.
    Outcome o = run_in(dir, "plot " + folder.string() + " --out fig.png");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("size_band_x"), std::string::npos) << o.out;
    EXPECT_TRUE(fs::exists(dir / "fig.png"));
    // The file is read, never rewritten.
    std::ifstream back(dir / "~default.json");
    std::string text((std::istreambuf_iterator<char>(back)), {});
    EXPECT_EQ(text, "{\"font\": \"Arial\", \"size_band_x\": \"big\"}");
    fs::remove_all(dir);
}
