// The JSON writer's refusal of numbers JSON cannot hold, and the nesting check of every JSON
// file read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/error.hpp"
#include "common/json_text.hpp"

using namespace orvalis;

TEST(JsonText, NonFiniteNumbersAreRefusedNotWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const Json& value : {Json(inf), Json(-inf), Json(std::nan("")),
                              Json{{"vbm", -1.5}, {"gap", -inf}}, Json::array({1.0, inf})}) {
        EXPECT_THROW(json_text(value), Error) << value.dump();
    }
    EXPECT_EQ(json_text(Json{{"gap", 1.5}, {"edges", {-1e308, 1e308}}}),
              "{\"gap\": 1.5, \"edges\": [-1e+308, 1e+308]}");
}

TEST(JsonText, NestingDeeperThanTheLimitIsRefusedAtItsLine) {
    const std::string deepest(json_nesting_limit, '[');
    struct Case {
        std::string text;
        long line;  // of the refusal; 0: accepted
    };
    const Case cases[] = {
        {deepest + std::string(json_nesting_limit, ']'), 0},
        {deepest + "[" + std::string(json_nesting_limit + 1, ']'), 1},
        {"{\"a\":\n[\n" + std::string(100000, '[') + std::string(100000, ']') + "]}", 3},
        // Brackets inside texts, also after an escaped quote, do not count.
        {"[\"" + std::string(1000, '[') + "\"]", 0},
        {"[\"\\\"" + std::string(1000, '{') + "\"]", 0},
        // Closing brackets without opening ones are left to the parser.
        {"]]]" + deepest, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        if (c.line == 0) {
            EXPECT_NO_THROW(check_json_nesting(c.text, "f.json"));
            continue;
        }
        try {
            check_json_nesting(c.text, "f.json");
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), "f.json");
            EXPECT_EQ(e.line(), c.line);
        }
    }
}
