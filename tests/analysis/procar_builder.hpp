#pragma once
// Builds PROCAR texts in the layout VASP writes, with values chosen by the test, so that each
// value read back can be traced to the line it came from.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace orvalis::test {

struct ProcarSpec {
    int nk = 2, nb = 2, ni = 2;
    std::vector<std::string> orbitals{"s", "p", "d"};
    // Values by k-point i, band j, ion k (ion == ni is the total row), column c
    // (c == orbitals.size() is the row's total).
    std::function<double(int i, int j, int k, int c)> projection = [](int i, int j, int k, int c) {
        return 0.001 * (1000 * i + 100 * j + 10 * k + c);
    };
    std::function<double(int i, int j)> energy = [](int i, int j) { return -2.0 + j + 0.125 * i; };
    std::function<double(int i, int j)> occupation = [](int, int j) { return j == 0 ? 2.0 : 0.0; };
    std::function<double(int i, int c)> coordinate = [](int i, int c) { return 0.0625 * (i + c); };
    std::function<double(int i)> weight = [](int) { return 0.5; };
    std::string separator = " ";        // the blank line after each band block
    std::string kpoint_separator = "";  // the line closing each k-point block
};

inline std::string fmt_real(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

inline std::string kpoint_line(int number, double x, double y, double z, double w) {
    // VASP's format: coordinates in fields of 11 characters, so negative ones touch.
    char buf[160];
    std::snprintf(buf, sizeof buf, " k-point %5d :   %11.8f%11.8f%11.8f     weight = %10.8f",
                  number, x, y, z, w);
    return buf;
}

inline std::string header_line(int nk, int nb, int ni) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "# of k-points:%5d         # of bands:%5d         # of ions:%5d",
                  nk, nb, ni);
    return buf;
}

inline std::string procar_text(const ProcarSpec& s) {
    std::string out = "PROCAR lm decomposed\n" + header_line(s.nk, s.nb, s.ni) + "\n\n";
    const int no = static_cast<int>(s.orbitals.size());
    for (int i = 0; i < s.nk; ++i) {
        out += kpoint_line(i + 1, s.coordinate(i, 0), s.coordinate(i, 1), s.coordinate(i, 2),
                           s.weight(i)) +
               "\n\n";
        for (int j = 0; j < s.nb; ++j) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "band %4d # energy %13.8f # occ. %11.8f", j + 1,
                          s.energy(i, j), s.occupation(i, j));
            out += buf;
            out += "\n \nion     ";
            for (const auto& o : s.orbitals)
                out += " " + std::string(6 - std::min<size_t>(o.size(), 5), ' ') + o;
            out += "    tot\n";
            for (int k = 0; k <= s.ni; ++k) {
                std::snprintf(buf, sizeof buf, k < s.ni ? "%5d" : "tot  ", k + 1);
                out += buf;
                for (int c = 0; c <= no; ++c) out += fmt_real(" %6.3f", s.projection(i, j, k, c));
                out += "\n";
            }
            out += s.separator + "\n";
        }
        out += s.kpoint_separator + "\n";
    }
    return out;
}

}  // namespace orvalis::test
