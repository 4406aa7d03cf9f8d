#pragma once
// The one JSON writer of the files and outputs Orvalis writes (the defaults file, POINTS.json,
// the --json outputs of orvalis-cli): nlohmann-json values written on one line in the common
// plain style, a comma and one space between members and items, a colon and one space after
// each key, reals as the shortest text that reads back as the same double with a decimal point
// on whole values (16.0, 0.18), whole numbers as such ([0, 0, 0]), and every character outside
// ASCII as a \u escape, so the text is pure ASCII. Malformed UTF-8 in a text becomes U+FFFD.
// JSON has no infinities and no NaN: a non-finite real is refused rather than written as a
// text that no JSON reader accepts.
//
// And the check every JSON file read goes through before it is parsed: its nesting depth.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvalis {

// Object members keep the order in which they were added.
using Json = nlohmann::ordered_json;

// Throws orvalis::Error for a real that is infinite or NaN.
std::string json_text(const Json& value);

// The deepest nesting of arrays and objects a JSON file read by Orvalis may have. Its own files
// are two levels deep; the limit keeps a hostile file (a list nested 100,000 deep) from
// exhausting the stack of whatever walks or prints the value.
constexpr int json_nesting_limit = 64;

// Throws orvalis::Error(path, line, ...) when `text` nests arrays and objects deeper than
// json_nesting_limit; brackets inside strings do not count. Says nothing about other faults.
void check_json_nesting(std::string_view text, const std::string& path);

}  // namespace orvalis
