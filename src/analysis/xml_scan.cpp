/*
 * Reads the number rows out of chunks of XML text and finds where the markup between them ends.
 * prepare_xml_lines tries a line as a row with read_row, which takes the quick four_decimals first
 * and the general scan_real after it; a line that fails stays plain text and its numbers are
 * dropped. It writes only to the XmlLines it is given and reuses those buffers, so a chunk must be
 * used up before the next call on the same object. The tokenizer's feed calls xml_markup_end, text
 * and stray_text, carrying a MarkupScan from one piece to the next.
 */
#include "analysis/xml_scan.hpp"

#include <algorithm>
#include <cstring>

#include "analysis/number_scan.hpp"
#include "analysis/packed_rows.hpp"

namespace orvalis {

namespace {

inline bool space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The number at `p` when it is written "d.dddd" or "-d.dddd" (as VASP writes projections): its
// value (the double nearest to the text, as scan::scan_real gives it) and, within +-3.2767, its
// whole number of ten-thousandths (INT16_MIN for "-0.0000"); `p` is moved past it. False, `p`
// unmoved, for any other form.
inline bool four_decimals(const char*& p, const char* end, double& value, std::int16_t& code,
                          bool& fits) {
    // `p` must not be at `end`, as its character is read before any length check; read_row sees to
    // that. "-0.2119" gives four = 2119, v = 2119, value -0.2119 and code -2119.
    const bool negative = *p == '-';
    const char* d = p + negative;
    std::uint32_t four;
    // Seven characters are needed because d[6], the one after the number, is looked at too: a
    // fifth decimal there means another form. A number that ends the text therefore goes to
    // scan_real.
    if (end - d < 7 || !scan::is_digit(d[0]) || d[1] != '.' || !scan::four_digits(d + 2, four) ||
        scan::is_digit(d[6]) || !scan::ends_number(d + 6, end))
        return false;
    const std::uint32_t v = static_cast<std::uint32_t>(d[0] - '0') * 10000 + four;
    // Both v and 1e4 are exact as doubles, so this one division rounds once and gives the double
    // nearest to the text; multiplying by 1e-4 would round twice.
    const double x = static_cast<double>(v) / 1e4;
    value = negative ? -x : x;
    fits = v <= 32767;
    // An integer zero has no sign, so "-0.0000" takes INT16_MIN, which no other fitting number can
    // give. Beyond 3.2767 the code is meaningless and `fits` is false: "3.2768" has v = 32768.
    code = !negative ? static_cast<std::int16_t>(v)
           : v == 0  ? std::int16_t{INT16_MIN}
                     : static_cast<std::int16_t>(-static_cast<std::int32_t>(v));
    p = d + 6;
    return true;
}

// The numbers of a row "<k> n n n </k>" from `p` (after "<k>"), stored from `out` on, and the
// end of its line; nullptr when the line holds anything else than such a row. `with_codes`:
// each number is also stored from `codes` on as ten-thousandths while `fixed` stays true.
template <bool with_codes>
inline const char* read_row(const char* p, const char* end, char kind, double*& out,
                            std::int16_t* codes, bool& fixed) {
    for (;;) {
        while (p != end && (*p == ' ' || *p == '\t')) ++p;
        if (p == end) return nullptr;
        if (*p == '<') {
            // Only the closing tag of the same kind ends the row, so "<r> 1 </v>" is refused and
            // left for the tokenizer to report.
            if (end - p < 4 || p[1] != '/' || p[2] != kind || p[3] != '>') return nullptr;
            p += 4;
            while (p != end && space(*p)) ++p;
            // Anything but blanks after the closing tag, such as a second element on the line,
            // refuses the row, since the caller would skip it unseen.
            return p == end || *p == '\n' ? p : nullptr;
        }
        if constexpr (with_codes) {
            bool fits = false;
            if (four_decimals(p, end, *out, *codes, fits)) [[likely]] {
                fixed = fixed && fits;
                ++out;
                ++codes;
                continue;
            }
            // One number of another form spoils the codes of the whole row, but the slot is still
            // stepped over so that codes and values keep the same index.
            fixed = false;
            ++codes;
        }
        if (!scan::scan_real(p, end, *out)) return nullptr;
        ++out;
    }
}

}  // namespace

void prepare_xml_lines(std::string_view text, bool ends_line, XmlLines& out, bool ten_thousandths) {
    out.lines.clear();
    // Every number takes a character and a blank or a tag after it.
    const std::size_t room = text.size() / 2 + 1;
    if (out.capacity < room) {
        // With room to spare: the chunks of a text differ by the few bytes carried over.
        out.capacity = room + room / 4;
        // The new array is not zeroed: only the spans that row lines point to hold numbers. The
        // other two buffers are sized by the same capacity, so they are dropped here and made
        // again below when wanted.
        out.values.reset(new double[out.capacity]);
        out.codes.reset();
        out.packed_bytes.reset();
    }
    if (ten_thousandths && !out.codes) {
        out.codes.reset(new std::int16_t[out.capacity + 8]);  // packed 8 at a time
        // Each row takes at most 1 byte more than its numbers' 5 and their bits; 32 more let a
        // reader copy the last row as 32 bytes.
        out.packed_bytes.reset(new std::uint8_t[out.capacity * 7 + 32]);
    }
    double* const values = out.values.get();
    std::int16_t* const codes = out.codes.get();
    std::uint8_t* packed = out.packed_bytes.get();
    double* v = values;
    const char* const base = text.data();
    const char* p = base;
    const char* const end = base + text.size();
    while (p != end) {
        XmlLines::Line line;
        // Positions are kept in 32 bits, so a chunk must be shorter than 4 GiB.
        line.begin = static_cast<std::uint32_t>(p - base);
        const char* q = p;
        while (q != end && (*q == ' ' || *q == '\t')) ++q;
        const char* e = nullptr;
        // The shortest row, "<r>1</r>", has 8 characters.
        if (end - q >= 8 && q[0] == '<' && (q[1] == 'r' || q[1] == 'v') && q[2] == '>') {
            double* first = v;
            bool fixed = ten_thousandths;
            e = ten_thousandths ? read_row<true>(q + 3, end, q[1], v, codes + (v - values), fixed)
                                : read_row<false>(q + 3, end, q[1], v, nullptr, fixed);
            // A row without numbers, "<r> </r>", is not taken as a row; it stays text.
            if (e && v != first) {
                line.fixed = fixed;
                if (fixed) {
                    const std::uint8_t* start = packed;
                    // `packed` moves on only for a row that is wholly fixed, so the packed rows
                    // lie one after another without gaps.
                    packed = packed::pack_short(codes + (first - values),
                                                static_cast<std::size_t>(v - first), packed);
                    line.packed = static_cast<std::uint32_t>(start - out.packed_bytes.get());
                    line.packed_length = static_cast<std::uint32_t>(packed - start);
                }
                line.row = q[1];
                line.value = static_cast<std::uint32_t>(first - values);
                line.count = static_cast<std::uint32_t>(v - first);
            } else {
                // read_row may have stored some numbers before it failed; going back to `first`
                // lets the next row overwrite them, and the null `e` sends this line to the plain
                // search for its end.
                v = first;
                e = nullptr;
            }
        }
        if (!e) {
            e = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!e) e = end;
        }
        const bool nl = e != end;
        // Only the last line can lack a line end, and then `ends_line` decides. "<r> 0.5 1
        // </r>\nab" gives a row of 2 numbers at 0 and the text "ab" at 15. A text that ends in a
        // line end adds no empty line after it.
        line.ended = nl || ends_line;
        const char* stop = e != p && e[-1] == '\r' ? e - 1 : e;
        line.length = static_cast<std::uint32_t>(stop - p);
        out.lines.push_back(line);
        p = nl ? e + 1 : end;
    }
}

std::string_view xml_trim(std::string_view t) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    return t;
}

std::string xml_quote(std::string_view text) {
    std::string_view s = xml_trim(text);
    std::string out;
    // Line ends and tabs become blanks so that the message stays on one line. Up to 70 characters
    // are kept whole; a longer text becomes 67 and three dots, 70 again.
    for (char c : s.substr(0, 70)) out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    if (s.size() > 70) out = out.substr(0, 67) + "...";
    return "\"" + out + "\"";
}

std::string xml_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        // The text is gone through once and what was put in is not looked at again, so "&amp;lt;"
        // becomes "&lt;" and not "<". Without a semicolon `ref` is empty and matches nothing.
        const std::size_t semi = text.find(';', i);
        const std::string_view ref =
            semi == std::string_view::npos ? std::string_view() : text.substr(i + 1, semi - i - 1);
        std::string rep;
        if (ref == "lt")
            rep = "<";
        else if (ref == "gt")
            rep = ">";
        else if (ref == "amp")
            rep = "&";
        else if (ref == "quot")
            rep = "\"";
        else if (ref == "apos")
            rep = "'";
        else if (ref.size() >= 2 && ref[0] == '#') {
            long long code = 0;
            bool ok = false;
            if (ref[1] == 'x' || ref[1] == 'X') {
                // At most six hexadecimal digits, enough for 10FFFF and too few to overflow
                // `code`.
                ok = ref.size() > 2 && ref.size() <= 8;
                for (std::size_t k = 2; ok && k < ref.size(); ++k) {
                    const char h = ref[k];
                    const int d = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                    ok = d >= 0;
                    code = code * 16 + d;
                }
            } else {
                ok = ref.size() <= 8 && scan::token_whole(ref.substr(1), code);
            }
            // Zero and numbers past the last code point leave `rep` empty, so the reference stays
            // as written.
            if (ok && code > 0 && code <= 0x10FFFF) {
                // UTF-8 of the code point.
                const auto u = static_cast<unsigned long>(code);
                // The lead byte tells the length and each further byte carries six bits: "&#233;"
                // is 0xE9 and becomes 0xC3 0xA9.
                if (u < 0x80) {
                    rep += static_cast<char>(u);
                } else if (u < 0x800) {
                    rep += static_cast<char>(0xC0 | (u >> 6));
                    rep += static_cast<char>(0x80 | (u & 0x3F));
                } else if (u < 0x10000) {
                    rep += static_cast<char>(0xE0 | (u >> 12));
                    rep += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                    rep += static_cast<char>(0x80 | (u & 0x3F));
                } else {
                    rep += static_cast<char>(0xF0 | (u >> 18));
                    rep += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
                    rep += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                    rep += static_cast<char>(0x80 | (u & 0x3F));
                }
            }
        }
        // Only the "&" is copied, not all up to the semicolon, so a reference further on is still
        // found: "&x &lt;" becomes "&x <".
        if (rep.empty()) {
            out += c;
            ++i;
        } else {
            out += rep;
            i = semi + 1;
        }
    }
    return out;
}

std::optional<std::string> xml_attribute(std::string_view attributes, std::string_view name) {
    std::size_t i = 0;
    const std::size_t n = attributes.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n) {
        while (i < n && blank(attributes[i])) ++i;
        const std::size_t s = i;
        while (i < n && !blank(attributes[i]) && attributes[i] != '=') ++i;
        const std::string_view key = attributes.substr(s, i - s);
        while (i < n && blank(attributes[i])) ++i;
        // A key without "=" ends the search, as do the blanks after the last attribute; a
        // malformed text and a missing name give the same empty result.
        if (i >= n || attributes[i] != '=') return std::nullopt;
        ++i;
        while (i < n && blank(attributes[i])) ++i;
        if (i >= n || (attributes[i] != '"' && attributes[i] != '\'')) return std::nullopt;
        const char q = attributes[i++];
        const std::size_t v = i;
        while (i < n && attributes[i] != q) ++i;
        if (i >= n) return std::nullopt;
        const std::string_view value = attributes.substr(v, i - v);
        ++i;
        // Compared only after the whole pair is read, so a name that appears inside another
        // attribute's value is not taken for a key. Of two equal names the first wins.
        if (key == name) return xml_decode(value);
    }
    return std::nullopt;
}

std::size_t xml_markup_end(std::string_view m, MarkupScan& scan) {
    // The closing sequence `close`, looked for from where the last look stopped.
    auto after = [&](std::string_view close, std::size_t first) -> std::size_t {
        // Starting no earlier than `first` keeps the opening's own characters out of the closing:
        // the dashes of "<!-->" do not end the comment.
        const std::size_t from = std::max(scan.k, first);
        const std::size_t k = m.find(close, from);
        if (k != std::string_view::npos) return k + close.size();
        // The closing may be split between two pieces, so its length less one is looked at again:
        // after 20 characters without "-->" the next look starts at 18. This needs `m` to start at
        // the same "<" each time.
        scan.k = m.size() >= close.size() ? std::max(first, m.size() - close.size() + 1) : first;
        return std::string_view::npos;
    };
    if (m.size() < 2) return std::string_view::npos;
    if (m[1] == '?') return after("?>", 2);
    if (m[1] == '!') {
        if (m.size() < 4) return std::string_view::npos;
        if (m[2] == '-' && m[3] == '-') return after("-->", 4);
        constexpr std::string_view cdata = "<![CDATA[";
        // Too short yet to tell a CDATA section from a declaration; nothing is noted in `scan`, so
        // the next look decides afresh.
        if (m.size() < cdata.size() && cdata.substr(0, m.size()) == m)
            return std::string_view::npos;
        if (m.substr(0, cdata.size()) == cdata) return after("]]>", cdata.size());
        // A declaration, "<!DOCTYPE ...>", with a bracketed part or none.
        for (std::size_t k = std::max<std::size_t>(scan.k, 2); k < m.size(); ++k) {
            if (m[k] == '[') ++scan.depth;
            if (m[k] == ']') --scan.depth;
            // A ">" inside the brackets closes an inner declaration, not this one: "<!DOCTYPE a
            // [<!ELEMENT b ANY>]>" ends at its last character.
            if (m[k] == '>' && scan.depth <= 0) return k + 1;
        }
        scan.k = std::max<std::size_t>(m.size(), 2);
        return std::string_view::npos;
    }
    for (std::size_t k = std::max<std::size_t>(scan.k, 1); k < m.size(); ++k) {
        const char c = m[k];
        // Inside a quoted value "<", ">" and the other kind of quote are plain characters. The
        // open quote is kept in `scan`, so a value may run on into the next piece.
        if (scan.quote) {
            if (c == scan.quote) scan.quote = 0;
        } else if (c == '"' || c == '\'') {
            scan.quote = c;
        } else if (c == '>' || c == '<') {
            // A "<" inside a tag: the tag was never closed; it is cut here so that the fault
            // is reported at the tag itself.
            return c == '>' ? k + 1 : k;
        }
    }
    scan.k = m.size();
    return std::string_view::npos;
}

void XmlTokenizer::text(std::string_view t) {
    // Checked before appending, so `text_` never grows past the limit. An element must be open, as
    // the fault is reported at its start tag.
    if (text_.size() + t.size() > max_text)
        fail(stack_.back().line, "expected the end of the text of <" + stack_.back().name +
                                     ">, found more than " + std::to_string(max_text >> 20) +
                                     " MB of text");
    text_.append(t);
}

void XmlTokenizer::stray_text(std::string_view t, long line) const {
    // Blanks, line ends and a byte-order mark at the start of the file are no text.
    for (std::size_t k = 0; k < t.size(); ++k) {
        const char c = t[k];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (!root_closed_ && t.substr(k, 3) == "\xEF\xBB\xBF") {
            // Two bytes here and the loop's own step for the third.
            k += 2;
            continue;
        }
        fail(line, std::string(root_closed_ ? "expected the end of the file after the "
                                              "document's root element"
                                            : "expected the document's root element") +
                       ", found the text " + xml_quote(t));
    }
}

void XmlTokenizer::finish(long line) const {
    if (!pending_.empty())
        fail(pending_line_, "expected the end of the markup " + xml_quote(pending_) +
                                ", found the end of the file");
    (void)line;
}

}  // namespace orvalis
