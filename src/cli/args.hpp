#pragma once
// Option parsing shared by the subcommands of orvalis-cli.
#include <array>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvalis::cli {

// A usage error: unknown option, missing value or argument. Exit status 2 with the usage text.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;                // "--a" -> "3"
    std::set<std::string> flags;                              // "--json"
    std::map<std::string, std::array<std::string, 2>> pairs;  // "--size" -> {"6", "4"}

    bool has(const std::string& opt) const { return values.count(opt) || flags.count(opt); }
    std::optional<std::string> value(const std::string& opt) const {
        auto it = values.find(opt);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    std::string value_or(const std::string& opt, const std::string& fallback) const {
        auto v = value(opt);
        return v ? *v : fallback;
    }
};

// `with_value` lists options that take a value ("--a 3" or "--a=3"), `flags` those that do
// not, `with_two_values` those followed by two values ("--size 6 4"). "--help" is always a
// flag. Throws UsageError on anything else.
Args parse_args(const std::vector<std::string>& argv, const std::set<std::string>& with_value,
                const std::set<std::string>& flags,
                const std::set<std::string>& with_two_values = {});

}  // namespace orvalis::cli
