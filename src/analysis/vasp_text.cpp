/*
 * Cuts lines into tokens, puts lines into the form messages show, and walks a text file so that a
 * missing or cut-off line becomes an error with path and line number. Tokens are views into the
 * line handed to tokenize, so they must not outlive its text.
 */
#include "analysis/vasp_text.hpp"

#include "analysis/number_scan.hpp"
#include "common/error.hpp"

namespace orvalis {

void tokenize(std::string_view line, LineTokens& t) {
    t.count = 0;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && scan::is_blank(line[i])) ++i;
        const std::size_t s = i;
        while (i < n && !scan::is_blank(line[i])) ++i;
        if (i > s) {
            // Tokens past the 80th are counted but not stored, so `count` can exceed the filled
            // slots; compare it with `max` before indexing.
            if (t.count < LineTokens::max) t.tok[t.count] = line.substr(s, i - s);
            ++t.count;
        }
    }
}

std::string quote_line(std::string_view line) {
    std::size_t b = 0, e = line.size();
    while (b < e && scan::is_blank(line[b])) ++b;
    while (e > b && scan::is_blank(line[e - 1])) --e;
    if (b == e) return "an empty line";
    const std::string_view s = line.substr(b, e - b);
    // 67 characters and three dots make the 70 that a whole line may have.
    if (s.size() > 70) return "\"" + std::string(s.substr(0, 67)) + "...\"";
    return "\"" + std::string(s) + "\"";
}

void VaspTextFile::fail(long line, const std::string& reason) const {
    throw Error(in_.path(), line, reason);
}

std::string_view VaspTextFile::need(const std::string& what, const std::string& note) {
    std::string_view line;
    if (!lines_.next(line))
        fail(lines_.number() + 1, "expected " + what + ", found the end of the file" + note);
    return line;
}

bool VaspTextFile::next_nonblank(std::string_view& line) {
    while (lines_.next(line)) {
        for (char c : line)
            if (!scan::is_blank(c)) return true;
    }
    return false;
}

void VaspTextFile::require_line_end() const {
    if (!lines_.ended())
        fail(lines_.number(),
             "the file ends inside this line, without its line end; it looks cut short");
}

}  // namespace orvalis
