#pragma once
// The one JSON writer of the files and outputs Orvalis writes (the defaults file, POINTS.json,
// the --json outputs of orvalis-cli): nlohmann-json values written on one line in the common
// plain style, a comma and one space between members and items, a colon and one space after
// each key, reals as the shortest text that reads back as the same double with a decimal point
// on whole values (16.0, 0.18), whole numbers as such ([0, 0, 0]), and every character outside
// ASCII as a \u escape, so the text is pure ASCII. Malformed UTF-8 in a text becomes U+FFFD.
#include <nlohmann/json.hpp>
#include <string>

namespace orvalis {

// Object members keep the order in which they were added.
using Json = nlohmann::ordered_json;

std::string json_text(const Json& value);

}  // namespace orvalis
