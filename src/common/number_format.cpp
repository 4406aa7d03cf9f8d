#include "common/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace orvalis {

namespace {

// Splits the shortest round-trip form into its significant digits and decimal exponent,
// so that value = 0.d1d2d3... x 10^point (digits without sign).
struct Shortest {
    bool negative = false;
    std::string digits;
    int point = 0;  // position of the decimal point relative to the first digit
};

Shortest shortest_digits(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    Shortest out;
    std::size_t i = 0;
    if (s[i] == '-') {
        out.negative = true;
        ++i;
    }
    std::size_t e = s.find('e');
    for (std::size_t k = i; k < e; ++k)
        if (s[k] != '.') out.digits += s[k];
    int exp10 = std::atoi(s.c_str() + e + 1);
    // strip trailing zeros of the mantissa ("1.000e+00" never happens with shortest, but 0 does)
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    out.point = exp10 + 1;
    return out;
}

std::string nonfinite(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

std::string repr_impl(double value, bool whole_with_point) {
    if (!std::isfinite(value)) return nonfinite(value);
    Shortest s = shortest_digits(value);
    std::string out = s.negative ? "-" : "";
    if (value == 0.0) return out + (whole_with_point ? "0.0" : "0");
    int exp10 = s.point - 1;
    if (exp10 < -4 || exp10 >= 16) {
        out += s.digits[0];
        if (s.digits.size() > 1) {
            out += '.';
            out.append(s.digits, 1, std::string::npos);
        }
        out += 'e';
        out += exp10 < 0 ? '-' : '+';
        int a = std::abs(exp10);
        if (a < 10) out += '0';
        out += std::to_string(a);
        return out;
    }
    int n = static_cast<int>(s.digits.size());
    if (s.point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-s.point), '0');
        out += s.digits;
    } else if (s.point >= n) {
        out += s.digits;
        out.append(static_cast<std::size_t>(s.point - n), '0');
        if (whole_with_point) out += ".0";
    } else {
        out.append(s.digits, 0, static_cast<std::size_t>(s.point));
        out += '.';
        out.append(s.digits, static_cast<std::size_t>(s.point), std::string::npos);
    }
    return out;
}

}  // namespace

std::string shortest_repr(double value) { return repr_impl(value, true); }

std::string shortest_entry_text(double value) { return repr_impl(value, false); }

std::string fixed_decimals(double value, int decimals) {
    if (!std::isfinite(value)) return nonfinite(value);
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    // to_chars keeps the sign of negative values that round to zero ("-0.0000"), as wanted;
    // negative zero itself is written with its sign too.
    return s;
}

}  // namespace orvalis
