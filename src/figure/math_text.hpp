#pragma once
// Figure labels with formulas between dollar signs, set in the way of TeX: letters italic,
// digits and operators upright, `_x` / `_{..}` subscripts, `^` superscripts, Greek letters by
// name (\Gamma, \Sigma, \alpha, ...), \mid, and '-' as a true minus sign with spaces.
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::figure {

// One stretch of text set in one way. Sizes and shifts are in units of the text's font size.
struct TextRun {
    std::string text;  // UTF-8
    bool italic = false;
    double scale = 1.0;    // font size relative to the label's size
    double rise_em = 0.0;  // baseline shift upwards, in ems of the label's size
    bool operator==(const TextRun&) const = default;
};

// Splits `label` into runs. Text outside dollar signs is one plain run per stretch; "\$"
// stands for a dollar sign. An unmatched '$' is kept as text. Unknown commands are kept as
// their name without the backslash, upright.
std::vector<TextRun> parse_math_text(std::string_view label);

// The label's text with the markup removed (for tests and accessibility).
std::string plain_text(const std::vector<TextRun>& runs);

}  // namespace orvalis::figure
