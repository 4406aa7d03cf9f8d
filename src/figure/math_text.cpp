/*
 * Turns a label into runs of text that each have one slant, size and baseline shift.
 * parse_math_text splits the label at its dollar signs and hands each formula to a MathParser,
 * which reads it atom by atom and calls itself for groups and scripts, passing the size and shift
 * down as arguments. All text goes through Builder, which appends to one shared vector, so runs
 * come out in reading order. Spacing around operators depends on two pieces of parser state: the
 * script depth and whether an operand came before.
 */
#include "figure/math_text.hpp"

#include <cctype>
#include <map>

namespace orvalis::figure {

namespace {

// Scripts are set at 70 % of the surrounding size, as TeX's script style.
constexpr double script_scale = 0.7;
constexpr double subscript_drop = 0.2;  // ems of the surrounding size
constexpr double superscript_rise = 0.4;

// Also compared with in add_symbol, to tell a space from an operand.
const char* const thin_space = "\u2009";
const char* const minus_sign = "\u2212";

// How a symbol is spaced, as in TeX: binary operators (−, +, ×) and relations (|, =, ≤)
// get thin spaces on both sides; a binary operator with nothing before it (a sign) and any
// symbol inside a script get none.
enum class Kind { ordinary, binary, relation };

// A row that names no kind is ordinary and gets no spaces. This is the sole difference between
// \mid and \vert, which show the same bar.
struct Symbol {
    const char* text;
    bool italic;
    Kind kind = Kind::ordinary;
};

// Keys are command names without the backslash. The std::less<> comparator lets find take the
// parser's string_view without making a string of it.
const std::map<std::string, Symbol, std::less<>>& symbols() {
    // Upright capital Greek letters and italic small ones, as in TeX.
    static const std::map<std::string, Symbol, std::less<>> m{
        {"Gamma", {"\u0393", false}},
        {"Delta", {"\u0394", false}},
        {"Theta", {"\u0398", false}},
        {"Lambda", {"\u039B", false}},
        {"Xi", {"\u039E", false}},
        {"Pi", {"\u03A0", false}},
        {"Sigma", {"\u03A3", false}},
        {"Upsilon", {"\u03A5", false}},
        {"Phi", {"\u03A6", false}},
        {"Psi", {"\u03A8", false}},
        {"Omega", {"\u03A9", false}},
        {"alpha", {"\u03B1", true}},
        {"beta", {"\u03B2", true}},
        {"gamma", {"\u03B3", true}},
        {"delta", {"\u03B4", true}},
        {"epsilon", {"\u03F5", true}},
        {"varepsilon", {"\u03B5", true}},
        {"zeta", {"\u03B6", true}},
        {"eta", {"\u03B7", true}},
        {"theta", {"\u03B8", true}},
        {"iota", {"\u03B9", true}},
        {"kappa", {"\u03BA", true}},
        {"lambda", {"\u03BB", true}},
        {"mu", {"\u03BC", true}},
        {"nu", {"\u03BD", true}},
        {"xi", {"\u03BE", true}},
        {"pi", {"\u03C0", true}},
        {"rho", {"\u03C1", true}},
        {"sigma", {"\u03C3", true}},
        {"tau", {"\u03C4", true}},
        {"upsilon", {"\u03C5", true}},
        {"phi", {"\u03D5", true}},
        {"varphi", {"\u03C6", true}},
        {"chi", {"\u03C7", true}},
        {"psi", {"\u03C8", true}},
        {"omega", {"\u03C9", true}},
        {"mid", {"|", false, Kind::relation}},
        {"vert", {"|", false}},
        {"cdot", {"\u22C5", false, Kind::binary}},
        {"times", {"\u00D7", false, Kind::binary}},
        {"pm", {"\u00B1", false, Kind::binary}},
        {"infty", {"\u221E", false}},
        {"prime", {"\u2032", false}},
        {"circ", {"\u2218", false}},
        {"AA", {"\u00C5", false}},
        {"hbar", {"\u210F", true}},
        {"leftarrow", {"\u2190", false}},
        {"rightarrow", {"\u2192", false}},
        {"to", {"\u2192", false}},
        {"approx", {"\u2248", false, Kind::relation}},
        {"leq", {"\u2264", false, Kind::relation}},
        {"geq", {"\u2265", false, Kind::relation}},
        {"langle", {"\u27E8", false}},
        {"rangle", {"\u27E9", false}},
        {",", {"\u2009", false}},
        {";", {"\u2005", false}},
        {" ", {" ", false}},
        {"quad", {"\u2003", false}},
        {"%", {"%", false}},
        {"$", {"$", false}},
        {"{", {"{", false}},
        {"}", {"}", false}},
        {"_", {"_", false}},
    };
    return m;
}

// Appends text to the caller's vector, which must outlive the builder. It keeps no state of its
// own, so several builders may write to one vector in turn.
class Builder {
  public:
    explicit Builder(std::vector<TextRun>& out) : out_(out) {}
    // Text set like the last run is joined to it, so "ab" in a formula is one run, and an upright
    // digit that opens a formula joins the plain text before it. Comparing the doubles exactly
    // works because equal nesting computes them by the same steps.
    void add(std::string_view text, bool italic, double scale, double rise) {
        if (text.empty()) return;
        if (!out_.empty()) {
            TextRun& last = out_.back();
            if (last.italic == italic && last.scale == scale && last.rise_em == rise) {
                last.text += text;
                return;
            }
        }
        out_.push_back(TextRun{std::string(text), italic, scale, rise});
    }

  private:
    std::vector<TextRun>& out_;
};

// Reads one formula (between the dollar signs) at a given size and baseline shift.
class MathParser {
  public:
    MathParser(std::string_view src, Builder& b) : s_(src), b_(b) {}

    void parse_all(double scale, double rise) {
        while (pos_ < s_.size()) parse_atom_with_scripts(scale, rise);
    }

  private:
    // One atom, then any _ and ^ that follow it.
    void parse_atom_with_scripts(double scale, double rise) {
        char c = s_[pos_];
        // Comes from parse_all, as the group loop in parse_atom tests for '}' before each atom.
        // Stepping over it is what lets parse_all go on.
        if (c == '}') {  // a stray closing brace: show it
            ++pos_;
            b_.add("}", false, scale, rise);
            return;
        }
        // A script with nothing before it, as in $^2H$, is set without a base.
        if (c == '_' || c == '^') {
            parse_script(scale, rise);
            return;
        }
        parse_atom(scale, rise);
        while (pos_ < s_.size() && (s_[pos_] == '_' || s_[pos_] == '^')) parse_script(scale, rise);
    }

    // Sets the one atom after '_' or '^' smaller and shifted. x^10 therefore raises just the 1;
    // longer scripts need braces.
    void parse_script(double scale, double rise) {
        bool sub = s_[pos_] == '_';
        ++pos_;
        double sscale = scale * script_scale;
        // The shift shrinks with the surrounding size and adds up over levels: in x_{a_b} the a
        // has scale 0.7 and shift -0.2, the b scale 0.49 and shift -0.2 - 0.2 * 0.7 = -0.34.
        double srise = rise + (sub ? -subscript_drop : superscript_rise) * scale;
        skip_spaces();
        // A counter and not a flag, so that leaving an inner script does not turn spacing back on
        // in the outer one.
        ++script_depth_;
        operand_before_ = false;
        if (pos_ < s_.size()) parse_atom(sscale, srise);
        --script_depth_;
        // Whatever the script ended with, it now counts as an operand: the minus in x^2-1 is
        // binary.
        operand_before_ = true;
    }

    void skip_spaces() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }

    // Reads one braced group, one command or one character. Spaces in the source are dropped;
    // those wanted in the output come from commands such as \, or from add_symbol.
    void parse_atom(double scale, double rise) {
        skip_spaces();
        if (pos_ >= s_.size()) return;
        char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            // A minus that opens a group is a sign, so {-k} gets no spaces.
            operand_before_ = false;
            while (pos_ < s_.size() && s_[pos_] != '}') parse_atom_with_scripts(scale, rise);
            // A group still open at the end of the formula simply ends there.
            if (pos_ < s_.size()) ++pos_;  // the closing brace
            return;
        }
        if (c == '\\') {
            ++pos_;
            std::size_t start = pos_;
            // A name is a run of letters or exactly one other character, so \alpha2 is alpha
            // followed by 2, and \, or \{ are found in the table.
            if (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) {
                while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_])))
                    ++pos_;
            } else if (pos_ < s_.size()) {
                ++pos_;
            }
            std::string_view name = s_.substr(start, pos_ - start);
            // These take raw text in braces and so are handled before the table is asked.
            if (name == "mathrm" || name == "rm" || name == "text" || name == "mathit") {
                parse_styled_group(scale, rise, name == "mathit");
                return;
            }
            auto it = symbols().find(name);
            if (it != symbols().end())
                add_symbol(it->second.text, it->second.italic, it->second.kind, scale, rise);
            else
                add_symbol(std::string(name), false, Kind::ordinary, scale, rise);
            return;
        }
        if (c == '-' || c == '+') {
            ++pos_;
            add_symbol(c == '-' ? minus_sign : "+", false, Kind::binary, scale, rise);
            return;
        }
        if (c == '=' || c == '<' || c == '>') {
            ++pos_;
            add_symbol(std::string(1, c), false, Kind::relation, scale, rise);
            return;
        }
        // One UTF-8 character.
        std::size_t len = 1;
        unsigned char u = static_cast<unsigned char>(c);
        // The first byte tells the length of the character: 0xC3 opens one of two bytes, 0xE2 one
        // of three.
        if (u >= 0xF0)
            len = 4;
        else if (u >= 0xE0)
            len = 3;
        else if (u >= 0xC0)
            len = 2;
        // A character cut off by the end of the formula must not move pos_ past it.
        len = std::min(len, s_.size() - pos_);
        // Judged by the first byte alone. In the "C" locale just the ASCII letters pass, so digits
        // and characters typed directly as UTF-8 stand upright.
        bool italic = std::isalpha(u) != 0;
        add_symbol(std::string(s_.substr(pos_, len)), italic, Kind::ordinary, scale, rise);
        pos_ += len;
    }

    void add_symbol(const std::string& text, bool italic, Kind kind, double scale, double rise) {
        // In k-1 the minus follows an operand and gets thin spaces; in -1 it gets none. A relation
        // is spaced even with nothing before it.
        bool spaced = script_depth_ == 0 &&
                      (kind == Kind::relation || (kind == Kind::binary && operand_before_));
        if (spaced)
            b_.add(std::string(thin_space) + text + thin_space, italic, scale, rise);
        else
            b_.add(text, italic, scale, rise);
        operand_before_ = kind == Kind::ordinary && text != thin_space && text != " ";
    }

    // \mathrm{..}: letters upright (or italic for \mathit), spaces kept.
    void parse_styled_group(double scale, double rise, bool italic) {
        skip_spaces();
        if (pos_ >= s_.size() || s_[pos_] != '{') return;
        ++pos_;
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != '}') ++pos_;
        // Copied as it stands up to the first '}': commands and scripts in it are not interpreted.
        b_.add(s_.substr(start, pos_ - start), italic, scale, rise);
        operand_before_ = true;
        if (pos_ < s_.size()) ++pos_;
    }

    // A view into the label, which must outlive the parser.
    std::string_view s_;
    Builder& b_;
    std::size_t pos_ = 0;
    int script_depth_ = 0;
    bool operand_before_ = false;  // an operand precedes: a following '-' is a binary minus
};

}  // namespace

// Collects plain text until a formula begins and adds it before the formula's runs, which keeps
// the order. "E $k_x$" gives "E " upright, "k" italic, and "x" italic at scale 0.7 and shift -0.2.
std::vector<TextRun> parse_math_text(std::string_view label) {
    std::vector<TextRun> runs;
    Builder b(runs);
    std::string plain;
    std::size_t i = 0;
    while (i < label.size()) {
        char c = label[i];
        // Tested before the bare '$', so that an escaped one does not open a formula. Inside
        // formulas the symbol table provides "\$".
        if (c == '\\' && i + 1 < label.size() && label[i + 1] == '$') {
            plain += '$';
            i += 2;
            continue;
        }
        if (c == '$') {
            // Find the closing dollar sign (not escaped).
            std::size_t j = i + 1;
            while (j < label.size() && !(label[j] == '$' && label[j - 1] != '\\')) ++j;
            if (j >= label.size()) {  // unmatched: keep as text
                plain += label.substr(i);
                break;
            }
            b.add(plain, false, 1.0, 0.0);
            plain.clear();
            Builder mb(runs);
            // A new parser for each formula starts with no operand before it: the minus in "a
            // $-b$" is a sign.
            MathParser(label.substr(i + 1, j - i - 1), mb).parse_all(1.0, 0.0);
            i = j + 1;
            continue;
        }
        plain += c;
        ++i;
    }
    // Does nothing when the label ended with a formula, since add ignores empty text.
    b.add(plain, false, 1.0, 0.0);
    return runs;
}

// Keeps what the parser put in: $k-1$ comes back with thin spaces around a true minus sign.
std::string plain_text(const std::vector<TextRun>& runs) {
    std::string s;
    for (const auto& r : runs) s += r.text;
    return s;
}

}  // namespace orvalis::figure
