#pragma once
// The real VASP outputs the tests read lie beside the project (../shared/realdata). A checkout
// without them skips those tests with a clear note instead of failing on a missing file.
#include <filesystem>

#define ORVALIS_REQUIRE_REALDATA()                                  \
    if (!std::filesystem::exists(ORVALIS_REALDATA "/MoS2/CONTCAR")) \
    GTEST_SKIP() << "real VASP files not found under " ORVALIS_REALDATA
