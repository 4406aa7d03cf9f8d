/*
 * Builds the text of error messages so that names and quoted data cannot upset the output.
 * format_error_message joins place and reason, with shown_name quoting the file name and
 * printable_text escaping what is not printable UTF-8. The Error constructors store the finished
 * text, so what() and reason() are already escaped, while file() returns the name as it was given.
 */
#include "common/error.hpp"

namespace orvalis {

std::string shown_name(std::string_view name) {
    // Bytes from 0x80 up count as plain here; whether they form valid UTF-8 is left to
    // printable_text.
    auto plain = [](unsigned char c) {
        return c > ' ' && c != 0x7f && c != '"' && c != '\'' && c != '\\';
    };
    // An empty name starts out as not plain, so it reaches the quoting below and comes out as "".
    bool all_plain = !name.empty();
    for (unsigned char c : name) all_plain = all_plain && plain(c);
    if (all_plain) return std::string(name);
    std::string out = "\"";
    for (unsigned char c : name) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < ' ' || c == 0x7f) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string printable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        static const char digits[] = "0123456789abcdef";
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7f)
                escape(c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence: its length from the first byte, continuation bytes 10xxxxxx, no
        // overlong form, no surrogate, nothing above U+10FFFF.
        std::size_t len = c >= 0xc2 && c <= 0xdf   ? 2
                          : c >= 0xe0 && c <= 0xef ? 3
                          : c >= 0xf0 && c <= 0xf4 ? 4
                                                   : 0;
        // A length of 0 marks a byte that cannot start a sequence. The bound is tested first so
        // that a sequence cut off by the end of the text is not read past it.
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xc0) == 0x80;
        if (ok && len == 3) {
            const unsigned char d = p[i + 1];
            // After e0, a second byte below a0 would be an overlong form; after ed, one from a0 up
            // would be a surrogate.
            ok = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0);
        }
        if (ok && len == 4) {
            const unsigned char d = p[i + 1];
            // After f0, a second byte below 90 would be overlong; f4 90 would begin at U+110000.
            ok = !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
        }
        // C1 control characters (U+0080 to U+009F) are not printed either.
        if (ok && len == 2 && c == 0xc2 && p[i + 1] < 0xa0) ok = false;
        if (!ok) {
            // Only the first byte is escaped and the scan goes on at the next one, so a good
            // character after a broken start survives: the bytes e2 41 give \xe2A.
            escape(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::string format_error_message(const std::string& file, long line, const std::string& reason) {
    if (file.empty()) return printable_text(reason);
    // shown_name adds only ASCII quotes and escapes, which printable_text leaves alone, so nothing
    // is escaped twice.
    const std::string shown = printable_text(shown_name(file));
    if (line > 0) return shown + ":" + std::to_string(line) + ": " + printable_text(reason);
    return shown + ": " + printable_text(reason);
}

// The base class is initialised before the members, so the message is built while `file` still
// holds its text.
Error::Error(std::string file, long line, std::string reason)
    : std::runtime_error(format_error_message(file, line, reason)),
      file_(std::move(file)),
      line_(line),
      reason_(printable_text(reason)) {}

// The lines are escaped apart because printable_text would turn the joining line end into \x0a.
Error::Error(const Lines& lines)
    : std::runtime_error(printable_text(lines.first) + "\n" + printable_text(lines.second)),
      line_(0),
      reason_(what()) {}

}  // namespace orvalis
