#pragma once
// Reading the numbers of VASP's text files where they stand in a line, without copying them:
// "-6.1991", "0.00625000", "0.1234E+01". Numbers written in fixed-width fields touch when one is
// negative ("0.0666-0.0000"), so a number ends at a blank, at a minus sign or at a "<".
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvalis::scan {

// Powers of ten held exactly by a double.
inline constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
inline bool is_digit(char c) { return static_cast<unsigned>(c - '0') < 10; }

// Skips blanks (line ends included).
inline const char* skip_blanks(const char* p, const char* end) {
    while (p != end && (is_blank(*p) || *p == '\n')) ++p;
    return p;
}

// Whether a number may end before `c`: a blank, a line end, a minus sign (a touching negative
// number) or the "<" of a closing tag.
inline bool ends_number(const char* p, const char* end) {
    return p == end || is_blank(*p) || *p == '\n' || *p == '-' || *p == '<';
}

// Four ASCII digits loaded as a little-endian word: whether they are all digits, and their value.
inline bool four_digits(const char* q, std::uint32_t& value) {
    std::uint32_t w;
    std::memcpy(&w, q, 4);
    if (((w & 0xF0F0F0F0u) | (((w + 0x06060606u) & 0xF0F0F0F0u) >> 4)) != 0x33333333u) return false;
    w -= 0x30303030u;
    w = w * 10 + (w >> 8);  // bytes 0 and 2 now hold the two pairs
    value = (w & 0xFFu) * 100 + ((w >> 16) & 0xFFu);
    return true;
}

// The number at `p` (no blanks before it); on success `p` is moved past it. The numbers VASP
// writes ("-0.1234", "61.57147039"): a sign, digits and at most one point, at most 15 digits,
// form an integer below 2^53, which divided by a power of ten (both exact in a double) gives the
// correctly rounded value; from_chars reads any other form (exponents, more digits). Values
// that are not finite ("inf", "nan", an overflow) and VASP's "*****" for a number too wide for
// its field are refused.
[[gnu::always_inline]] inline bool scan_real(const char*& p, const char* end, double& out) {
    const char* b = p;
    const bool negative = b != end && *b == '-';
    const char* q = b + (negative || (b != end && *b == '+'));
    std::uint64_t digits = 0;
    const char* d = q;
    while (q != end && is_digit(*q)) digits = digits * 10 + static_cast<unsigned>(*q++ - '0');
    int count = static_cast<int>(q - d), decimals = 0;
    // Four decimals, as VASP writes most numbers ("0.2119", "-6.1991"), at once.
    std::uint32_t four;
    if (end - q >= 6 && *q == '.' && count <= 11 && four_digits(q + 1, four) && !is_digit(q[5]) &&
        ends_number(q + 5, end)) [[likely]] {
        const double v = static_cast<double>(digits * 10000 + four) / 1e4;
        out = negative ? -v : v;
        p = q + 5;
        return true;
    }
    if (q != end && *q == '.') {
        const char* f = ++q;
        while (q != end && is_digit(*q)) digits = digits * 10 + static_cast<unsigned>(*q++ - '0');
        decimals = static_cast<int>(q - f);
        count += decimals;
    }
    if (count > 0 && count <= 15 && ends_number(q, end)) [[likely]] {
        const double v = static_cast<double>(digits) / exact_powers_of_ten[decimals];
        out = negative ? -v : v;
        p = q;
        return true;
    }
    if (b != end && *b == '+') ++b;
    const auto r = std::from_chars(b, end, out, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(out) || !ends_number(r.ptr, end)) return false;
    p = r.ptr;
    return true;
}

// A number that fills the whole token.
inline bool token_real(std::string_view tok, double& out) {
    const char* p = tok.data();
    const char* end = p + tok.size();
    return scan_real(p, end, out) && p == end;
}

// A whole number that fills the whole token ("+" allowed).
inline bool token_whole(std::string_view tok, long long& out) {
    const char* b = tok.data();
    const char* e = b + tok.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, out, 10);
    return r.ec == std::errc() && r.ptr == e && e != b;
}

}  // namespace orvalis::scan
