// The one table of options: usage lines in two columns, words joined and checked by the row.
#include <gtest/gtest.h>

#include <set>

#include "common/error.hpp"
#include "session/option_table.hpp"

namespace {

using namespace orvalis;

TEST(OptionTable, UsageLinesAreTwoColumnsWithTheDefaultPutIn) {
    EXPECT_EQ(options_help({"--emin", "--spin"}),
              "  --emin E        min. Energy / eV (default -5)\n"
              "  --spin both|up|down\n"
              "                  the spin channels of a spin-polarised run (default both)\n");
    EXPECT_EQ(options_help({"--dos"}),
              "  --dos total|elemental|orbital\n"
              "                  the DOS curves: total only, per species, per orbital column "
              "(default\n"
              "                  total)\n");
}

TEST(OptionTable, WordsAreJoinedAndCheckedByTheirRow) {
    EXPECT_EQ(join_words({"a"}), "a");
    EXPECT_EQ(join_words({"a", "b"}), "a or b");
    EXPECT_EQ(join_words({"a", "b", "c"}, "and"), "a, b and c");
    const OptionRow& kaxis = option_row("--kaxis");
    EXPECT_EQ(chosen_word(kaxis, "distance", "kaxis"), "distance");
    try {
        chosen_word(kaxis, "far", "kaxis");
        FAIL() << "a word of no row accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "kaxis: \"far\" is none of counts or distance");
    }
}

// Every row a front end can name has its names unique: a flag, a settings key, a keyword.
TEST(OptionTable, NamesAreUnique) {
    std::set<std::string> flags, keys;
    for (const auto& row : option_table()) {
        EXPECT_TRUE(flags.insert(row.flag).second) << row.flag;
        if (!row.key.empty()) {
            EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        }
        if (row.kind == OptionKind::words) {
            EXPECT_FALSE(row.words.empty()) << row.flag;
        }
    }
}

}  // namespace
