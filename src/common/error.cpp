#include "common/error.hpp"

namespace orvalis {

std::string shown_name(std::string_view name) {
    auto plain = [](unsigned char c) {
        return c > ' ' && c != 0x7f && c != '"' && c != '\'' && c != '\\';
    };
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

std::string format_error_message(const std::string& file, long line, const std::string& reason) {
    if (file.empty()) return reason;
    if (line > 0) return shown_name(file) + ":" + std::to_string(line) + ": " + reason;
    return shown_name(file) + ": " + reason;
}

Error::Error(std::string file, long line, std::string reason)
    : std::runtime_error(format_error_message(file, line, reason)),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

}  // namespace orvalis
