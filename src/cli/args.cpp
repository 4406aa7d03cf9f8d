/*
 * Sorts command-line words into positionals, flags, single values and pairs, in one pass from left
 * to right. An option is looked up by its name before any "=", first among the flags, then among
 * the two-value and the one-value options. A name found in none of them raises UsageError, so a
 * result comes back only when the whole line was understood.
 */
#include "cli/args.hpp"

namespace orvalis::cli {

Args parse_args(const std::vector<std::string>& argv, const std::set<std::string>& with_value,
                const std::set<std::string>& flags, const std::set<std::string>& with_two_values) {
    Args out;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--") {
            // Every later word is a positional argument, even one that starts with a dash.
            out.positional.insert(out.positional.end(), argv.begin() + i + 1, argv.end());
            break;
        }
        // A lone "-" has size 1 and passes as a positional argument.
        if (a.size() > 1 && a[0] == '-' && a.rfind("--", 0) != 0)
            throw UsageError("unknown option '" + a +
                             "' (a folder whose name starts with '-' "
                             "goes after '--')");
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            std::string name = a, val;
            bool inline_value = false;
            // Splitting at the first "=" lets a value contain more of them: "--out=a=b" gives
            // "a=b".
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                val = a.substr(eq + 1);
                inline_value = true;
            }
            if (name == "--help" || flags.count(name)) {
                if (inline_value) throw UsageError("option " + name + " takes no value");
                out.flags.insert(name);
            } else if (with_two_values.count(name)) {
                if (inline_value) throw UsageError("option " + name + " takes two values");
                if (i + 2 >= argv.size()) throw UsageError("option " + name + " needs two values");
                out.pairs[name] = {argv[i + 1], argv[i + 2]};
                i += 2;
            } else if (with_value.count(name)) {
                if (!inline_value) {
                    if (i + 1 >= argv.size()) throw UsageError("option " + name + " needs a value");
                    // The next word is taken as it stands, so "--emin -3" works though "-3" by
                    // itself would be refused above.
                    val = argv[++i];
                }
                // A repeated option keeps its last value.
                out.values[name] = val;
            } else {
                throw UsageError("unknown option " + name);
            }
        } else {
            out.positional.push_back(a);
        }
    }
    return out;
}

}  // namespace orvalis::cli
