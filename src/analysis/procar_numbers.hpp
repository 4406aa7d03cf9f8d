#pragma once
// The tokens and numbers of a PROCAR line: splitting at blanks, the reals and whole numbers VASP
// writes (read as from_chars reads them, the plain decimals by a shorter road), the ion's total
// found from the end of an ion row, the header's three counts and a line quoted for a message.
// Internal to the PROCAR reader.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis::procar_detail {

// The blanks between the tokens of a line, one table lookup per character.
struct BlankTable {
    bool blank[256] = {};
    constexpr BlankTable() {
        for (unsigned char c : {' ', '\t', '\r', '\f', '\v'}) blank[c] = true;
    }
};
inline constexpr BlankTable blank_table;

inline bool is_blank(char c) { return blank_table.blank[static_cast<unsigned char>(c)]; }

// Up to `max` whitespace-separated tokens of a line; `count` is the true number of tokens.
struct Tokens {
    static constexpr std::size_t max = 48;
    std::string_view tok[max];
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return tok[i]; }
};

inline void tokenize(std::string_view line, Tokens& t) {
    t.count = 0;
    std::size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && is_blank(line[i])) ++i;
        std::size_t s = i;
        while (i < n && !is_blank(line[i])) ++i;
        if (i > s) {
            if (t.count < Tokens::max) t.tok[t.count] = line.substr(s, i - s);
            ++t.count;
        }
    }
}

// Powers of ten held exactly by a double.
inline constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The numbers VASP writes, "-0.123" or "61.57147039": an optional minus sign, digits and at most
// one point. With at most 15 digits the digits form an integer below 2^53, and dividing it by a
// power of ten up to 10^22 (both exact in a double) gives the correctly rounded value, the one
// from_chars gives. False for any other token, which from_chars then reads or refuses.
inline bool read_plain_decimal(const char* b, const char* e, double& out) {
    const bool negative = b != e && *b == '-';
    if (negative) ++b;
    std::uint64_t digits = 0;
    int count = 0;
    const char* p = b;
    while (p != e && static_cast<unsigned>(*p - '0') < 10) {
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    count = static_cast<int>(p - b);
    int decimals = 0;
    if (p != e && *p == '.') {
        const char* f = ++p;
        while (p != e && static_cast<unsigned>(*p - '0') < 10) {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        decimals = static_cast<int>(p - f);
        count += decimals;
    }
    if (p != e || count == 0 || count > 15) return false;
    double v = static_cast<double>(digits);
    if (decimals > 0) v /= exact_powers_of_ten[decimals];
    out = negative ? -v : v;
    return true;
}

// A finite real that fills the whole token.
inline bool read_real(std::string_view tok, double& out) {
    const char* b = tok.data();
    const char* e = b + tok.size();
    if (read_plain_decimal(b, e, out)) [[likely]]
        return true;
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}
inline bool read_whole(std::string_view tok, long long& out) {
    const char* b = tok.data();
    const char* e = b + tok.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out, 10);
    return r.ec == std::errc() && r.ptr == e;
}

// The last token of an ion row, the ion's total, found from the end of the line; false when
// the line holds no number there or nothing before it.
inline bool ion_total_checked(std::string_view line, double& v) {
    std::size_t end = line.size();
    while (end > 0 && is_blank(line[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !is_blank(line[start - 1])) --start;
    std::size_t before = start;
    while (before > 0 && is_blank(line[before - 1])) --before;
    return end > 0 && before > 0 && read_real(line.substr(start, end - start), v);
}

// The same for the rows VASP writes, "    1  0.012  0.000 ...  0.137": the total is read
// digit by digit from the end of the line as the last token is found, exactly as
// read_plain_decimal reads it forwards. Any other last token is left to ion_total_checked.
[[gnu::always_inline]] inline bool ion_total(std::string_view line, double& v) {
    static constexpr std::uint64_t powers[] = {
        1,           10,           100,           1000,           10000,
        100000,      1000000,      10000000,      100000000,      1000000000,
        10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000};
    const char* b = line.data();
    const char* p = b + line.size();
    while (p != b && is_blank(p[-1])) --p;
    // Most totals are written "0.137": one digit, a point and three decimals after a blank.
    auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    if (p - b >= 6 && p[-4] == '.' && digit(p[-1]) < 10 && digit(p[-2]) < 10 && digit(p[-3]) < 10 &&
        digit(p[-5]) < 10 && is_blank(p[-6])) {
        const char* q = p - 6;
        while (q != b && is_blank(q[-1])) --q;
        if (q == b) return false;
        v = static_cast<double>(digit(p[-5]) * 1000 + digit(p[-3]) * 100 + digit(p[-2]) * 10 +
                                digit(p[-1])) /
            1000.0;
        return true;
    }
    std::uint64_t digits = 0;
    int count = 0, decimals = -1;
    for (; p != b; --p) {
        const unsigned d = static_cast<unsigned>(p[-1] - '0');
        if (d < 10) {
            if (count == 15) return ion_total_checked(line, v);
            digits += d * powers[count++];
        } else if (p[-1] == '.' && decimals < 0) {
            decimals = count;
        } else {
            break;
        }
    }
    const bool negative = p != b && p[-1] == '-';
    if (negative) --p;
    // The token must end here, with something before it.
    if (count == 0 || p == b || !is_blank(p[-1])) return ion_total_checked(line, v);
    const char* q = p - 1;
    while (q != b && is_blank(q[-1])) --q;
    if (q == b) return false;
    double x = static_cast<double>(digits);
    if (decimals > 0) x /= exact_powers_of_ten[decimals];
    v = negative ? -x : x;
    return true;
}

inline bool blank_line(std::string_view line) {
    for (char c : line)
        if (!is_blank(c)) return false;
    return true;
}

// The line as it appears in a message: cut short, and "an empty line" for blank ones.
std::string quote(std::string_view line);

struct Header {
    long long nk = 0, nb = 0, ni = 0;
};

// The counts of a header line "# of k-points: N # of bands: N # of ions: N", in any of the
// spacings VASP writes.
std::optional<Header> parse_header(std::string_view line);

}  // namespace orvalis::procar_detail
