/*
 * Writes a JSON value as text by walking it recursively and appending to one string. Reals are
 * formatted here for the spelling wanted, while strings and the remaining simple values go through
 * the library's dump. check_json_nesting works apart from that, on raw text, in one pass without
 * recursion.
 */
#include "common/json_text.hpp"

#include <cmath>

#include "common/error.hpp"
#include "common/number_format.hpp"

namespace orvalis {

namespace {

void write(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : v.items()) {
                if (!first) out += ", ";
                first = false;
                // The key goes through the string case below, so it is escaped just like a value.
                write(out, Json(key));
                out += ": ";
                write(out, item);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i) out += ", ";
                write(out, v[i]);
            }
            out += ']';
            break;
        }
        case Json::value_t::number_float:
            // The library's own dump would turn such a number into null without a word.
            if (!std::isfinite(v.get<double>()))
                throw Error("the number " + shortest_repr(v.get<double>()) +
                            " cannot be written as JSON, which has no infinite or undefined "
                            "numbers");
            out += shortest_repr(v.get<double>());
            break;
        case Json::value_t::string:
            // `true` asks for ASCII only; `replace` avoids the exception dump throws by default on
            // malformed UTF-8.
            out += v.dump(-1, ' ', true, Json::error_handler_t::replace);
            break;
        default:  // null, booleans, whole numbers
            out += v.dump();
            break;
    }
}

}  // namespace

std::string json_text(const Json& value) {
    std::string out;
    write(out, value);
    return out;
}

void check_json_nesting(std::string_view text, const std::string& path) {
    int depth = 0;
    long line = 1;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (c == '\n') ++line;
        if (in_string) {
            // A backslash covers just the next character, so in "a\"[" the bracket still lies
            // inside the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Level 64 passes and the 65th open bracket throws.
            if (++depth > json_nesting_limit)
                throw Error(path, line,
                            "nests lists and objects more than " +
                                std::to_string(json_nesting_limit) + " levels deep");
        } else if (c == ']' || c == '}') {
            // A stray closing bracket must not take the depth below 0, or later text could nest
            // deeper than the limit unnoticed.
            if (depth > 0) --depth;
        }
    }
}

}  // namespace orvalis
