// How messages show the names of files and folders.
#include <gtest/gtest.h>

#include "common/error.hpp"

using namespace orvalis;

// Spaces, quotes, backslashes, control characters and an empty name bring on the quotes; slashes
// and letters such as ö do not. The byte 0x1b comes out as the four characters \x1b, so a name
// cannot switch a terminal's colours.
TEST(ShownName, PlainNamesAsTheyAreOthersQuotedWithEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"run/PROCAR_DOS", "run/PROCAR_DOS"},
        {"/data/Größe/KPOINTS", "/data/Größe/KPOINTS"},
        {"my run/KPOINTS", "\"my run/KPOINTS\""},
        {"two\nlines", "\"two\\nlines\""},
        {"tab\there\r", "\"tab\\there\\r\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"it's", "\"it's\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"esc\x1b[31mred", "\"esc\\x1b[31mred\""},
        {"", "\"\""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(shown_name(name), shown) << name;
    EXPECT_EQ(Error("a b/KPOINTS", 2, "expected a number").what(),
              std::string("\"a b/KPOINTS\":2: expected a number"));
}
