#include <iostream>
#include <numeric>
#include <string>

#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "cli/lattice_options.hpp"
#include "common/number_format.hpp"

namespace orvalis::cli {

namespace {

const std::string usage = std::string(
                              "usage: orvalis-cli kpath [options]\n"
                              "\n"
                              "Lists the high-symmetry path of a lattice as the KPOINTS dialog "
                              "does: the variant of the\n"
                              "convention, the points, the path, the k-point count of every "
                              "ticked segment and the total.\n"
                              "\n"
                              "Options:\n") +
                          lattice_options_help +
                          "  --json          print one JSON object\n"
                          "  --help          this text\n";

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

template <class T, class F>
std::string json_list(const T& items, F each) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ", ";
        first = false;
        out += each(item);
    }
    return out + "]";
}

std::string to_json(const Lattice_listing& l, const List_data& counts, long long total) {
    const Lattice_table& t = l.table;
    std::string points = "{";
    bool first = true;
    for (const auto& [key, e] : t.points) {
        if (!first) points += ", ";
        first = false;
        points += json_string(key) +
                  ": {\"point\": " + json_list(e.point, [](double v) { return shortest_repr(v); }) +
                  ", \"Sym\": " + json_string(e.Sym) + "}";
    }
    points += "}";
    std::string out = "{\"lattice\": " + json_string(l.label) +
                      ", \"variant\": " + json_string(t.variant) + ",\n";
    out += " \"points\": " + points + ",\n";
    out += " \"path\": " +
           json_list(t.path,
                     [](const Segment& s) {
                         return "[" + json_string(s[0]) + ", " + json_string(s[1]) + "]";
                     }) +
           ",\n";
    out += " \"ticked\": " +
           json_list(l.ticked, [](bool b) { return std::string(b ? "true" : "false"); }) + ",\n";
    out +=
        " \"counts\": " + json_list(counts, [](long long n) { return std::to_string(n); }) + ",\n";
    out += " \"total\": " + std::to_string(total) + "}\n";
    return out;
}

std::string to_text(const Lattice_listing& l, const List_data& counts, long long total) {
    const Lattice_table& t = l.table;
    std::string out = "lattice: " + l.label + "\nvariant: " + t.variant + "\npoints:\n";
    for (const auto& [key, e] : t.points)
        out += "  " + key + " (" + shortest_repr(e.point[0]) + ", " + shortest_repr(e.point[1]) +
               ", " + shortest_repr(e.point[2]) + ") " + e.Sym + "\n";
    out += "path:\n";
    std::size_t c = 0;
    for (std::size_t i = 0; i < t.path.size(); ++i) {
        out += "  " + std::to_string(i + 1) + (l.ticked[i] ? " [x] " : " [ ] ") + t.path[i][0] +
               " --> " + t.path[i][1];
        if (l.ticked[i]) out += "  " + std::to_string(counts[c++]);
        out += "\n";
    }
    out += "total: " + std::to_string(total) + "\n";
    return out;
}

int run(const Argv& argv) {
    Args args = parse_args(argv, lattice_value_options, {"--json"});
    if (!args.positional.empty()) throw UsageError("unexpected argument " + args.positional[0]);
    Lattice_listing l = list_lattice(args);
    const List_data counts = l.kpts.min_distance(l.selected(), l.table.points);
    const long long total = std::accumulate(counts.begin(), counts.end(), 0LL);
    std::cout << (args.flags.count("--json") ? to_json(l, counts, total)
                                             : to_text(l, counts, total));
    return 0;
}

}  // namespace

int cmd_kpath(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
