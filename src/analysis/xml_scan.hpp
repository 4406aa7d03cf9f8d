#pragma once
// Reading an XML file of hundreds of megabytes as a stream, in two steps. VASP writes
// vasprun.xml one element per line, and nine lines in ten are rows of numbers ("<r>  0.2119
// 0.0000 </r>", "<v> 0.5 0.0 0.5 </v>"). `prepare_xml_lines` finds the lines of a chunk of
// text and reads the numbers of every such row, on any thread; the `XmlTokenizer` then walks
// the lines in order, handing a row read whole to its handler as numbers and taking every
// other line apart as markup (tags, attributes, text, comments), on one thread. No tree of the
// document is ever built.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace orvalis {

// The lines of one chunk of text, and the numbers of its rows.
struct XmlLines {
    struct Line {
        std::uint32_t begin = 0;  // bytes of the line in the chunk, its line end left out
        std::uint32_t length = 0;
        std::uint32_t value = 0;  // a row: its first number in `values`
        std::uint32_t count = 0;  // a row: how many numbers it holds
        char row = 0;             // 'r' or 'v' for a row read whole, 0 for any other line
        bool ended = true;        // false for the chunk's last piece of a line it cuts
        // A row whose numbers are all written "-d.dddd" within +-3.2767: its numbers as whole
        // numbers of ten-thousandths, packed (packed_rows.hpp), at `packed` in `packed_bytes`
        // (when asked for).
        bool fixed = false;
        std::uint32_t packed = 0, packed_length = 0;
    };
    std::vector<Line> lines;
    // The numbers of the rows: `values[0, count)`, room for every number the chunk can hold.
    std::unique_ptr<double[]> values;
    // The packed rows, and the ten-thousandths of the row being read.
    std::unique_ptr<std::uint8_t[]> packed_bytes;
    std::unique_ptr<std::int16_t[]> codes;
    std::size_t capacity = 0;
};

// Splits `text` into lines and reads every line that is one row of numbers, "<r>" or "<v>",
// the numbers (at least one) and the closing tag, with blanks around them and nothing else.
// Any other line (a row holding something else than numbers included) is left as text.
// `ends_line` is false when the text stops inside a line. `ten_thousandths`: rows of numbers with
// four decimals are given as packed ten-thousandths too.
void prepare_xml_lines(std::string_view text, bool ends_line, XmlLines& out,
                       bool ten_thousandths = false);

// The value of attribute `name` in the attribute text of a tag, its entities replaced.
std::optional<std::string> xml_attribute(std::string_view attributes, std::string_view name);

// Text with its entities ("&lt;", "&amp;", "&#65;", ...) replaced; unknown ones stay as written.
std::string xml_decode(std::string_view text);

// The text without blanks and line ends around it.
std::string_view xml_trim(std::string_view text);

// A text for a message: cut short, quoted.
std::string xml_quote(std::string_view text);

// How far the end of a piece of markup has been looked for, so that markup running over many
// lines is looked through once.
struct MarkupScan {
    std::size_t k = 0;  // the first position not looked at
    char quote = 0;     // inside an attribute value quoted so
    int depth = 0;      // brackets open in a declaration
};

// Where markup `m` (starting with "<") ends: the position after its last character, or npos
// when it does not end in `m`; `scan` is where the last look stopped, and is updated.
std::size_t xml_markup_end(std::string_view m, MarkupScan& scan);

// Takes the markup of an XML text apart as it comes in, piece by piece, and calls its handler:
//   bool on_start(std::string_view name, std::string_view attributes, long line)
//       an element starts; the result says whether it wants its text;
//   void on_end(std::string_view name, std::string_view text, long line)
//       it ends; `text` is its text when it asked for it (raw: entities not replaced);
//   void on_row(char row, const double* numbers, std::size_t count, long line)
//       (called by the caller for rows read whole, see takes_row()).
// The names of end tags must match; a start tag, comment or other markup may run over several
// lines. Faults throw orvalis::Error(file, line, ...).
class XmlTokenizer {
  public:
    explicit XmlTokenizer(std::string file) : file_(std::move(file)) {}

    // Whether a row read whole may stand for its element here: no markup is left open, and the
    // row lies inside the document's root element.
    bool takes_row() const { return pending_.empty() && !stack_.empty(); }

    // Elements open, outermost first, with the lines of their start tags.
    struct Open {
        std::string name;
        long line = 0;
        bool wants_text = false;
    };
    const std::vector<Open>& open() const { return stack_; }
    // Whether the document's root element has been closed.
    bool root_closed() const { return root_closed_; }

    // The next piece of the text, `line` being the number of the line it lies on; `ended`:
    // the line ends after it.
    template <class Handler>
    void feed(std::string_view piece, bool ended, long line, Handler& h);

    // The end of the text: throws when markup was left open (the caller checks the elements).
    void finish(long line) const;

  private:
    template <class Handler>
    void markup(std::string_view m, long line, Handler& h);
    void text(std::string_view t);
    void stray_text(std::string_view t, long line) const;
    [[noreturn]] void fail(long line, const std::string& reason) const {
        throw Error(file_, line, reason);
    }

    std::string file_;
    std::vector<Open> stack_;
    std::string pending_;    // markup begun and not yet closed
    long pending_line_ = 0;  // where it began
    MarkupScan pending_scan_;
    std::string text_;  // the text of the innermost element, when it asked for it
    bool root_closed_ = false;
    static constexpr std::size_t max_markup = std::size_t{1} << 20;
    static constexpr std::size_t max_text = std::size_t{16} << 20;
};

template <class Handler>
void XmlTokenizer::feed(std::string_view piece, bool ended, long line, Handler& h) {
    std::string_view s = piece;
    long start_line = line;
    if (!pending_.empty()) {
        pending_.append(piece);
        s = pending_;
        start_line = pending_line_;
    }
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            std::size_t j = s.find('<', i);
            if (j == std::string_view::npos) j = s.size();
            if (!stack_.empty() ? stack_.back().wants_text : false)
                text(s.substr(i, j - i));
            else if (stack_.empty())
                stray_text(s.substr(i, j - i), line);
            i = j;
            continue;
        }
        MarkupScan scan;
        if (i == 0 && !pending_.empty()) scan = pending_scan_;
        std::size_t e = xml_markup_end(s.substr(i), scan);
        if (e != std::string_view::npos) e += i;
        if (e == std::string_view::npos) {
            // Markup that goes on in the next line: kept, with the line end it holds.
            std::string rest(s.substr(i));
            if (ended) rest += '\n';
            if (rest.size() > max_markup)
                fail(i == 0 ? start_line : line,
                     "expected the end of the markup that starts here, found none within " +
                         std::to_string(max_markup >> 20) + " MB");
            pending_line_ = i == 0 ? start_line : line;
            pending_scan_ = scan;
            pending_ = std::move(rest);
            return;
        }
        markup(s.substr(i, e - i), i == 0 ? start_line : line, h);
        i = e;
    }
    pending_.clear();
    if (ended && !stack_.empty() && stack_.back().wants_text) text("\n");
}

template <class Handler>
void XmlTokenizer::markup(std::string_view m, long line, Handler& h) {
    // Comments, processing instructions, declarations: nothing for the reader.
    if (m.size() >= 2 && (m[1] == '?' || m[1] == '!')) {
        if (m.rfind("<![CDATA[", 0) == 0) {
            if (!stack_.empty() && stack_.back().wants_text) {
                // The text of a CDATA section stands as it is; entities are kept escaped.
                const std::string_view inner = m.substr(9, m.size() - 12);
                for (char c : inner) {
                    if (c == '&')
                        text("&amp;");
                    else if (c == '<')
                        text("&lt;");
                    else
                        text(std::string_view(&c, 1));
                }
            } else if (stack_.empty()) {
                stray_text(m.substr(9, m.size() - 12), line);
            }
        }
        return;
    }
    if (m.back() != '>')
        fail(line, "expected \">\" to close the tag " + xml_quote(m) + ", found \"<\"");
    if (m.size() >= 2 && m[1] == '/') {
        const std::string_view name = xml_trim(m.substr(2, m.size() - 3));
        if (stack_.empty())
            fail(line,
                 "expected no end tag outside the document's root element, found " + xml_quote(m));
        if (name != stack_.back().name)
            fail(line, "expected </" + stack_.back().name + "> (the element opened on line " +
                           std::to_string(stack_.back().line) + "), found " + xml_quote(m));
        const std::string text = std::move(text_);
        text_.clear();
        h.on_end(name, stack_.back().wants_text ? std::string_view(text) : std::string_view(),
                 line);
        stack_.pop_back();
        if (stack_.empty()) root_closed_ = true;
        return;
    }
    // A start tag: "<name attributes>" or "<name attributes/>".
    const bool empty = m.size() >= 3 && m[m.size() - 2] == '/';
    const std::string_view inner = m.substr(1, m.size() - (empty ? 3 : 2));
    std::size_t n = 0;
    while (n < inner.size() && inner[n] != ' ' && inner[n] != '\t' && inner[n] != '\n' &&
           inner[n] != '\r')
        ++n;
    const std::string_view name = inner.substr(0, n);
    const char c0 = name.empty() ? ' ' : name[0];
    if (!((c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z') || c0 == '_' || c0 == ':' ||
          static_cast<unsigned char>(c0) >= 0x80))
        fail(line, "expected a tag name after \"<\", found " + xml_quote(m));
    if (stack_.empty() && root_closed_)
        fail(line, "expected the end of the file after the document's root element, found " +
                       xml_quote(m));
    text_.clear();
    const bool wants = h.on_start(name, inner.substr(n), line);
    stack_.push_back(Open{std::string(name), line, wants});
    if (empty) {
        h.on_end(name, std::string_view(), line);
        stack_.pop_back();
        if (stack_.empty()) root_closed_ = true;
    }
}

}  // namespace orvalis
