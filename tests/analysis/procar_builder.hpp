#pragma once
// Builds PROCAR texts in the layout VASP writes, with values chosen by the test, so that each
// value read back can be traced to the line it came from.
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvalis::test {

// What VASP writes after the total row of each band with LORBIT = 12 or 14.
enum class PhaseRows {
    none,
    two_per_ion,  // up to VASP 5.4.1: real parts, then imaginary parts, on two rows per ion
    one_per_ion,  // later: real and imaginary part of each orbital column side by side
    // VASP 5.4.4: one row per ion with one number more than the real and imaginary parts, under
    // a header that names the column "x2-y2" of the column header "dx2-y2".
    one_per_ion_and_one,
};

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

    // Non-collinear run: after the total block, the blocks of the magnetisation along x, y and
    // z (block 1, 2, 3), with values by k-point, band, block, ion (ni: total row) and column.
    bool noncollinear = false;
    std::function<double(int i, int j, int b, int k, int c)> magnetisation = [](int i, int j, int b,
                                                                                int k, int c) {
        return (b == 2 ? -0.001 : 0.001) * (1000 * b + 100 * i + 10 * j + k + c);
    };
    PhaseRows phase = PhaseRows::none;
    bool charge_line = false;  // a "charge" line after the phase rows

    // An empty line after every total row, as VASP 5.4 writes the bands of f orbitals.
    bool blank_after_total = false;
    // Blank lines added after the header, the k-point line and the band line, between bands and
    // between k-point blocks.
    int extra_blank_lines = 0;
    // K-point blocks written after the `nk` the header announces, numbered on from nk + 1.
    int unannounced_kpoints = 0;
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

// Ion rows "    1  0.001 ..." and the total row "tot    0.020 ..." of one block.
inline std::string ion_block(const ProcarSpec& s, const std::function<double(int k, int c)>& v) {
    const int no = static_cast<int>(s.orbitals.size());
    std::string out;
    char buf[32];
    for (int k = 0; k <= s.ni; ++k) {
        std::snprintf(buf, sizeof buf, k < s.ni ? "%5d" : "tot  ", k + 1);
        out += buf;
        for (int c = 0; c <= no; ++c) out += fmt_real(" %6.3f", v(k, c));
        out += "\n";
    }
    if (s.blank_after_total) out += "\n";
    return out;
}

// The phase header, rows and charge line of one band; the numbers are made up (never read).
inline std::string phase_rows(const ProcarSpec& s, int i, int j) {
    const int no = static_cast<int>(s.orbitals.size());
    std::string out = "ion";
    for (const auto& o : s.orbitals) {
        const std::string name =
            s.phase == PhaseRows::one_per_ion_and_one && o == "x2-y2" ? "dx2-y2" : o;
        out += std::string(14 - name.size(), ' ') + name;
    }
    out += "\n";
    char buf[32];
    for (int k = 0; k < s.ni; ++k) {
        const double re = 0.01 * (i + j + k) - 0.3, im = 0.2 - 0.01 * k;
        if (s.phase == PhaseRows::two_per_ion) {
            for (double part : {re, im}) {
                std::snprintf(buf, sizeof buf, "%3d", k + 1);
                out += buf;
                for (int c = 0; c < no; ++c) out += fmt_real(" %6.3f", part + 0.001 * c);
                out += "\n";
            }
        } else {
            std::snprintf(buf, sizeof buf, "%5d", k + 1);
            out += buf;
            for (int c = 0; c < no; ++c)
                out += fmt_real(" %6.3f", re + 0.001 * c) + fmt_real(" %6.3f", im) + " ";
            if (s.phase == PhaseRows::one_per_ion_and_one) out += fmt_real(" %6.3f", re - im);
            out += "\n";
        }
    }
    if (s.charge_line) {
        out += "charge";
        for (int c = 0; c <= no; ++c) out += fmt_real(" %6.3f", 0.1 * c) + "      ";
        out += "\n";
    }
    return out;
}

// The header and the k-point blocks of one spin channel.
inline std::string channel_text(const ProcarSpec& s) {
    const std::string extra(static_cast<std::size_t>(s.extra_blank_lines), '\n');
    std::string out = header_line(s.nk, s.nb, s.ni) + "\n\n" + extra;
    for (int i = 0; i < s.nk + s.unannounced_kpoints; ++i) {
        out += kpoint_line(i + 1, s.coordinate(i, 0), s.coordinate(i, 1), s.coordinate(i, 2),
                           s.weight(i)) +
               "\n\n" + extra;
        for (int j = 0; j < s.nb; ++j) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "band %4d # energy %13.8f # occ. %11.8f", j + 1,
                          s.energy(i, j), s.occupation(i, j));
            out += buf;
            out += "\n \n" + extra + "ion     ";
            for (const auto& o : s.orbitals)
                out += " " + std::string(6 - std::min<size_t>(o.size(), 5), ' ') + o;
            out += "    tot\n";
            out += ion_block(s, [&](int k, int c) { return s.projection(i, j, k, c); });
            if (s.noncollinear)
                for (int b = 1; b <= 3; ++b)
                    out +=
                        ion_block(s, [&](int k, int c) { return s.magnetisation(i, j, b, k, c); });
            if (s.phase != PhaseRows::none) out += phase_rows(s, i, j);
            out += s.separator + "\n" + (j + 1 < s.nb ? extra : "");
        }
        out += s.kpoint_separator + "\n" + extra;
    }
    return out;
}

inline std::string procar_text(const ProcarSpec& s) {
    return std::string(s.phase == PhaseRows::none ? "PROCAR lm decomposed\n"
                                                  : "PROCAR lm decomposed + phase\n") +
           channel_text(s);
}

// ISPIN = 2: the header and every k-point block again for spin down, right after the line
// that closes the last band of spin up, as VASP writes them.
inline std::string spin_procar_text(const ProcarSpec& up, const ProcarSpec& down) {
    std::string out = procar_text(up);
    out.erase(out.size() - up.kpoint_separator.size() - 1 -
              static_cast<std::size_t>(up.extra_blank_lines));
    return out + channel_text(down);
}

// Random damage as a broken copy of a file shows it: one byte changed to a character that
// matters to a reader, dropped, or doubled, at a place drawn from a fixed sequence, so a
// failing round can be run again. `extra` adds a replacement character.
class Damage {
  public:
    explicit Damage(std::string extra = "")
        : replacements_(std::string(" \n-.e9x\0#:", 10) + extra) {}
    std::string operator()(const std::string& good) {
        std::string text = good;
        const std::size_t at = next() % text.size();
        switch (next() % 3) {
            case 0:
                text[at] = replacements_[next() % replacements_.size()];
                break;
            case 1:
                text.erase(at, 1);
                break;
            default:
                text.insert(at, 1, text[at]);
                break;
        }
        return text;
    }

  private:
    unsigned long long next() { return x_ ^= x_ << 13, x_ ^= x_ >> 7, x_ ^= x_ << 17; }
    std::string replacements_;
    unsigned long long x_ = 0x9E3779B97F4A7C15ull;
};

// CONTCAR, POINTS.json and KPOINTS of a small GaAs folder: 1 + 1 ions, the path Gamma-X, X-M
// with 2 + 2 points.
inline std::vector<std::pair<std::string, std::string>> gaas_path_files() {
    return {
        {"CONTCAR", "GaAs\n1.0\n1 0 0\n0 1 0\n0 0 1\nGa As\n1 1\nDirect\n0 0 0\n0.25 0.25 0.25\n"},
        {"POINTS.json", "[2, 2]"},
        {"KPOINTS",
         "Electronic band structure of Cubic, primitive, cP \n4 \nReciprocal \n"
         "0.0000 0.0000 0.0000     1   \\Gamma \n0.0000 0.5000 0.0000     1   X \n\n"
         "0.0000 0.5000 0.0000     1   X \n0.5000 0.5000 0.0000     1   M \n\n"}};
}

}  // namespace orvalis::test
