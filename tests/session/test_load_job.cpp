// A Load run apart from the session (to run on another thread) and its cancel flag, and the
// list behind File > Open Recent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/load_job.hpp"
#include "session/recent_folders.hpp"
#include "session/session.hpp"

namespace {

const std::string example = ORVALIS_SOURCE_DIR "/examples/model-CsCl";

TEST(LoadJob, RunsOnItsOwnCopiesAndStopsWhenCancelled) {
    orvalis::Session s;
    ASSERT_EQ(s.open_file(example).opened, orvalis::Session::Opened::accepted);
    const orvalis::LoadJob job = s.load_job({"-3", "3", "0.1"});
    s.open_file("");  // the session moves on; the job keeps what it was given
    EXPECT_EQ(job.folder, example);
    EXPECT_EQ(job.species, (std::vector<std::string>{"Cs", "Cl"}));

    orvalis::CancelFlag flag;
    const orvalis::LoadResult r = job.run(&flag);
    EXPECT_EQ(r.list_energy, (std::array<std::string, 3>{"-3", "3", "0.1"}));
    EXPECT_EQ(r.Energy_DOS.size(), 60u);

    flag.cancel();
    EXPECT_THROW(job.run(&flag), orvalis::LoadCancelled);
}

// The pipeline offers its steps to the caller: a cancel flag set during the Load stops it at
// the next one, and an error of the files still comes first.
TEST(LoadJob, PipelineStopsBetweenItsSteps) {
    int steps = 0;
    auto count = [&] { ++steps; };
    orvalis::load_electronic_properties(example, {"Cs", "Cl"}, orvalis::EnergyWindow{}, count);
    const int all = steps;
    EXPECT_GE(all, 3);  // files read, k-axis, histograms
    for (int stop_at = 1; stop_at <= all; ++stop_at) {
        orvalis::CancelFlag flag;
        steps = 0;
        auto cancel_at = [&] {
            if (++steps == stop_at) flag.cancel();
            flag.check();
        };
        EXPECT_THROW(orvalis::load_electronic_properties(example, {"Cs", "Cl"},
                                                         orvalis::EnergyWindow{}, cancel_at),
                     orvalis::LoadCancelled)
            << stop_at;
        EXPECT_EQ(steps, stop_at);
    }
    try {
        orvalis::load_electronic_properties(example, {"Cs", "Cl"}, orvalis::EnergyWindow{-5, 5, 0},
                                            [] { throw orvalis::LoadCancelled(); });
        FAIL() << "a resolution of 0 was taken";
    } catch (const orvalis::LoadCancelled&) {
        FAIL() << "the typing slip was not said first";
    } catch (const orvalis::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Energy resolution / eV: 0 must be greater than 0");
    }
}

TEST(RecentFolders, NewestFirstEachOnceAtMostEight) {
    using V = std::vector<std::string>;
    struct Case {
        V before;
        std::string opened;
        V after;
    };
    const Case cases[] = {
        {{}, "/a", {"/a"}},
        {{"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
        {{"/a", "/b", "/c"}, "/b", {"/b", "/a", "/c"}},
        {{"/a", "/b"}, "/b/", {"/b", "/a"}},  // the same folder with a trailing slash
        {{"/a/", "", "/a"}, "/c", {"/c", "/a"}},
        {{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
         "/9",
         {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
        {{"/a"}, "", {"/a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(orvalis::add_recent_folder(c.before, c.opened), c.after);
    EXPECT_EQ(orvalis::add_recent_folder({"/a", "/b"}, "/c", 2), (V{"/c", "/a"}));
}

}  // namespace
