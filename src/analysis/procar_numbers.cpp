#include "analysis/procar_numbers.hpp"

namespace orvalis::procar_detail {

namespace {

// First run of decimal digits inside a token ("k-points:10000" gives 10000).
bool digits_inside(std::string_view tok, long long& out) {
    std::size_t i = 0;
    while (i < tok.size() && !(tok[i] >= '0' && tok[i] <= '9')) ++i;
    std::size_t s = i;
    while (i < tok.size() && tok[i] >= '0' && tok[i] <= '9') ++i;
    if (i == s) return false;
    return read_whole(tok.substr(s, i - s), out);
}

// The number that follows `label` in the line, directly or after blanks ("bands:  24",
// "bands:10000").
bool number_after(std::string_view line, std::string_view label, long long& out) {
    std::size_t at = line.find(label);
    if (at == std::string_view::npos) return false;
    std::size_t i = at + label.size();
    while (i < line.size() && is_blank(line[i])) ++i;
    std::size_t s = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == s) return false;
    return read_whole(line.substr(s, i - s), out);
}

}  // namespace

std::string quote(std::string_view line) {
    std::size_t b = 0, e = line.size();
    while (b < e && is_blank(line[b])) ++b;
    while (e > b && is_blank(line[e - 1])) --e;
    if (b == e) return "an empty line";
    std::string_view s = line.substr(b, e - b);
    if (s.size() > 70) return "\"" + std::string(s.substr(0, 67)) + "...\"";
    return "\"" + std::string(s) + "\"";
}

std::optional<Header> parse_header(std::string_view line) {
    Tokens t;
    tokenize(line, t);
    Header h;
    // "# of k-points:   60         # of bands:   24         # of ions:    3"
    if (t.count >= 12 && t[3] != "#" && read_whole(t[3], h.nk) && read_whole(t[7], h.nb) &&
        read_whole(t[11], h.ni))
        return h;
    // VASP writes the k-point count in five places: from 10000 on it touches its label,
    // "# of k-points:10000", and the later counts move one token forward.
    if (t.count >= 11 && t[3] == "#" && digits_inside(t[2], h.nk) && read_whole(t[6], h.nb) &&
        read_whole(t[10], h.ni))
        return h;
    // Any other spacing of the three labelled counts.
    if (number_after(line, "k-points:", h.nk) && number_after(line, "bands:", h.nb) &&
        number_after(line, "ions:", h.ni))
        return h;
    return std::nullopt;
}

}  // namespace orvalis::procar_detail
