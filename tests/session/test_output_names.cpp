// The names of the outputs of several calculation folders written into one folder.
#include <gtest/gtest.h>

#include "common/error.hpp"
#include "session/output_names.hpp"

namespace {

struct Case {
    std::vector<std::string> folders;
    std::vector<std::string> names;  // empty: refused
};

}  // namespace

TEST(OutputNames, EveryFolderGetsItsOwnNameOrTheCallIsRefused) {
    const std::string cwd = "/home/user/GaAs";
    const Case cases[] = {
        // Folders side by side keep their own names.
        {{"/data/Si_band", "/data/GaAs_band/"}, {"Si_band", "GaAs_band"}},
        // The material/band layout: the path below the common parent.
        {{"Si/band", "GaAs/band"}, {"Si_band", "GaAs_band"}},
        {{"a/b/calc", "a/c/calc", "a/c/other"}, {"b_calc", "c_calc", "c_other"}},
        // "." and ".." stand for the folders they name, relative to the working directory.
        {{".", "../Si"}, {"GaAs", "Si"}},
        {{"./band", "band/../dos", "/home/user/GaAs/relaxed"}, {"band", "dos", "relaxed"}},
        // A folder inside another.
        {{"run", "run/hse"}, {"run", "run_hse"}},
        // The same folder twice, by two spellings, and names that the joining makes equal.
        {{"Si/band", "./Si/band/"}, {}},
        {{"a_b/c", "a/b_c"}, {}},
        // The root has no name.
        {{"/", "/data"}, {}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& f : c.folders) shown += f + " ";
        SCOPED_TRACE(shown);
        if (c.names.empty()) {
            EXPECT_THROW(orvalis::output_names(c.folders, cwd), orvalis::Error);
        } else {
            EXPECT_EQ(orvalis::output_names(c.folders, cwd), c.names);
        }
    }
}

TEST(OutputNames, ARefusalNamesBothFoldersAndTheSharedName) {
    try {
        orvalis::output_names({"x/calc", "y", "x/calc/"}, "/w");
        FAIL() << "accepted";
    } catch (const orvalis::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "x/calc and x/calc/ would both write their outputs as x_calc; nothing was "
                  "written");
    }
}
