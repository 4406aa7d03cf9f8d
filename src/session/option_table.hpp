#pragma once
// The options of a figure, its numbers and a k-path, one row each: how orvalis-cli, Python and
// the desktop program name an option, what it takes, its default and its help. Every front end
// reads its names, words, defaults and help from here, so that adding an option is one row.
#include <string>
#include <vector>

#include "common/word_list.hpp"
namespace orvalis {

enum class OptionKind {
    number,  // a real number ("-5", "0.05")
    whole,   // a whole number ("100")
    words,   // one word of `words`
    text,    // free text: a path, a name, a list
    flag,    // present or absent
};

struct OptionRow {
    std::string flag;     // orvalis-cli: "--emin"
    std::string value;    // the value's name in the usage text ("E"); words: "a|b|c"; flag: ""
    std::string key;      // ~default.json key, empty when the option is not stored
    std::string keyword;  // Python keyword, empty when Python has none
    std::string caption;  // the desktop program's caption, empty when it has none
    OptionKind kind = OptionKind::text;
    std::vector<std::string> words;  // the words a words option takes, in the order shown
    std::string fallback;            // the default, as text; empty when the settings decide
    std::string help;                // help text; "{default}" stands for `fallback`
};

// Every row, in the order the usage texts list them.
const std::vector<OptionRow>& option_table();

// The row of `flag` ("--emin"). Throws std::logic_error for a flag no row has: a slip in the
// program, not in the user's input.
const OptionRow& option_row(const std::string& flag);

// The usage lines of these options, two columns, as every command of orvalis-cli prints them.
std::string options_help(const std::vector<std::string>& flags);

// `text` when it is one of the row's words; else an Error "NAME: \"text\" is none of a, b or c"
// with NAME the option's name in the front end's words (its flag, keyword or key).
std::string chosen_word(const OptionRow& row, const std::string& text, const std::string& name);

}  // namespace orvalis
