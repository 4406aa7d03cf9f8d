/*
 * Reads numbers under a whole-text rule: blanks are trimmed, one leading plus is dropped, and
 * std::from_chars must then use up what remains. The parse functions report a refusal as nullopt;
 * the require functions call them and turn that into an Error quoting the text as it was given,
 * blanks included.
 */
#include "common/number_parse.hpp"

#include <charconv>
#include <cmath>

#include "common/error.hpp"

namespace orvalis {

namespace {

std::string_view trim(std::string_view t) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    return t;
}

}  // namespace

std::optional<double> parse_real(std::string_view text) {
    std::string_view t = trim(text);
    // from_chars takes a minus sign but no plus, so "+7" would be refused without this step.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.front() == '+') return std::nullopt;
    // from_chars also accepts "inf" and "nan"; those are not usable numbers here.
    double v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // Both tests are needed: "1.5abc" parses without an error but stops at the "a", while an empty
    // or out-of-range number sets the error code.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> parse_whole(std::string_view text) {
    std::string_view t = trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.front() == '+') return std::nullopt;
    long long v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    // For "10.5" parsing stops at the point, so the end test refuses it.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

double require_real(std::string_view text, const std::string& what) {
    auto v = parse_real(text);
    if (!v) throw Error(what + ": \"" + std::string(text) + "\" is not a number");
    return *v;
}

long long require_whole(std::string_view text, const std::string& what) {
    auto v = parse_whole(text);
    if (!v) throw Error(what + ": \"" + std::string(text) + "\" is not a whole number");
    return *v;
}

}  // namespace orvalis
