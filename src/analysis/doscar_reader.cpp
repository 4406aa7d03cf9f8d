#include "analysis/doscar_reader.hpp"

#include "analysis/number_scan.hpp"
#include "analysis/vasp_text.hpp"

namespace orvalis {

namespace {

// Doubles as the test for a supported layout: a count other than 3, 4, 9 or 16 gives the empty
// list, which read_doscar looks for with empty(). The lists are static, so the returned reference
// outlives the call.
const std::vector<std::string>& orbital_names(std::size_t columns) {
    static const std::vector<std::string> spd{"s", "p", "d"}, spdf{"s", "p", "d", "f"},
        lm{"s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"},
        lmf{"s",     "py",    "pz",   "px",   "dxy", "dyz",  "dz2",  "dxz",
            "x2-y2", "fy3x2", "fxyz", "fyz2", "fz3", "fxz2", "fzx2", "fx3"},
        none;
    switch (columns) {
        case 3:
            return spd;
        case 4:
            return spdf;
        case 9:
            return lm;
        case 16:
            return lmf;
        default:
            return none;
    }
}

// Line 6 (and the head of each ion's block): EMAX, EMIN, NEDOS, EFERMI and a weight. EMIN has 8
// decimals in a field of 16 and NEDOS a field of 5, so from 10000 energies on the two touch
// ("-10.0000000010001"): they are split after the eighth decimal.
struct Header6 {
    // read_doscar uses only nedos and efermi; the other fields are parsed so that a malformed line
    // is noticed.
    double emax = 0, emin = 0, efermi = 0, weight = 0;
    long long nedos = 0;
};

// On false, h may be partly filled, since parsing stops at the first field that fails. Requiring
// nedos of at least 1 guarantees the total block a first row, from which the number of spin
// channels is taken.
bool read_header6(std::string_view line, Header6& h) {
    LineTokens t;
    tokenize(line, t);
    std::string_view tok[5];
    if (t.count == 5) {
        for (int k = 0; k < 5; ++k) tok[k] = t[k];
    } else if (t.count == 4) {
        // In "-10.0000000010001" the dot is at index 3, so the first 12 characters,
        // "-10.00000000", are EMIN and the rest, "10001", is NEDOS. The size test demands at least
        // one character after the eighth decimal, so NEDOS cannot come out empty.
        const std::size_t dot = t[1].find('.');
        if (dot == std::string_view::npos || t[1].size() <= dot + 9) return false;
        tok[0] = t[0];
        tok[1] = t[1].substr(0, dot + 9);
        tok[2] = t[1].substr(dot + 9);
        tok[3] = t[2];
        tok[4] = t[3];
    } else {
        return false;
    }
    return scan::token_real(tok[0], h.emax) && scan::token_real(tok[1], h.emin) &&
           scan::token_whole(tok[2], h.nedos) && scan::token_real(tok[3], h.efermi) &&
           scan::token_real(tok[4], h.weight) && h.nedos >= 1;
}

// The numbers of a row, all of them, into `v`; false when a token is not a number.
bool row_numbers(std::string_view line, std::vector<double>& v) {
    // A blank line returns true with v empty; the callers refuse it through their check of the
    // count.
    v.clear();
    const char* p = line.data();
    const char* e = p + line.size();
    for (;;) {
        while (p != e && scan::is_blank(*p)) ++p;
        if (p == e) return true;
        double x;
        if (!scan::scan_real(p, e, x)) return false;
        v.push_back(x);
    }
}

}  // namespace

VaspDos read_doscar(const std::string& path, const DoscarOptions& options) {
    VaspTextFile f(path);
    LineTokens t;
    VaspDos dos;
    dos.file = path;

    std::string_view line = f.need("the first line (the number of ions)");
    tokenize(line, t);
    long long ions_a = 0, ions_b = 0, flag = 0, last = 0;
    // The third and fourth numbers are only checked to be whole. Both ion counts are kept, as
    // either may match the number of blocks at the end.
    if (t.count != 4 || !scan::token_whole(t[0], ions_a) || !scan::token_whole(t[1], ions_b) ||
        !scan::token_whole(t[2], flag) || !scan::token_whole(t[3], last) || ions_a < 0 ||
        ions_b < 0)
        f.fail(f.line(),
               "expected the first line of DOSCAR (four whole numbers, the ions first), "
               "found " +
                   quote_line(line));
    for (const char* what : {"line 2 of the header (the cell volume and lengths)",
                             "line 3 of the header (the temperature)",
                             "line 4 of the header (\"CAR\")", "line 5 of the header (the system)"})
        f.need(what);

    // Line 6: "     20.00000000    -10.00000000    301      5.85611255      1.00000000".
    line = f.need("line 6 of the header (EMAX EMIN NEDOS EFERMI)");
    // Copied because `line` is reassigned for each row, while this text is quoted again when an
    // ion's header does not match.
    const std::string header(line);
    Header6 h6;
    if (!read_header6(line, h6))
        f.fail(f.line(),
               "expected line 6 of DOSCAR (EMAX EMIN NEDOS EFERMI and a weight, NEDOS "
               "at least 1), found " +
                   quote_line(line));
    dos.efermi = h6.efermi;
    const long long nedos = h6.nedos;
    const auto points = static_cast<std::size_t>(nedos);
    const std::string note = " (line 6 announces " + std::to_string(nedos) + " energies)";

    // The total block: the row width, 3 or 5, is set by its first row. Nothing is sized by the
    // header's counts before the file shows its rows.
    std::vector<double> v;
    std::size_t width = 0;
    for (std::size_t g = 0; g < points; ++g) {
        line = f.need("row " + std::to_string(g + 1) + " of the total DOS", note);
        const bool ok = row_numbers(line, v);
        // A first row of another width than 3 or 5 is refused by the test below, before the
        // channel arrays are set up.
        if (g == 0 && ok) width = v.size();
        if (!ok || (width != 3 && width != 5) || v.size() != width)
            f.fail(f.line(),
                   "expected row " + std::to_string(g + 1) + " of the total DOS (" +
                       (g == 0 || (width != 3 && width != 5)
                            ? std::string("the energy, the DOS and its integral; for ISPIN = 2 "
                                          "the DOS up and down, then their integrals")
                            : std::to_string(width) + " numbers, as in its first row") +
                       "), found " + quote_line(line));
        const std::size_t spins = width == 5 ? 2 : 1;
        if (g == 0) {
            dos.total.assign(spins, {});
            dos.integrated.assign(spins, {});
        }
        dos.energy.push_back(v[0]);
        // A row of 5 is energy, up, down, integral up, integral down, so s = 1 takes v[2] and
        // v[4]; a row of 3 gives v[1] and v[2].
        for (std::size_t s = 0; s < spins; ++s) {
            dos.total[s].push_back(v[1 + s]);
            dos.integrated[s].push_back(v[1 + spins + s]);
        }
    }
    const std::size_t spins = dos.total.size();

    // The blocks of the ions, each headed by line 6 again.
    std::size_t ion = 0, columns = 0, components = 1;
    const long long ions_max = std::max(ions_a, ions_b);
    while (f.next_nonblank(line)) {
        if (static_cast<long long>(ion) >= ions_max)
            f.fail(f.line(), "expected the end of the file after the DOS of the " +
                                 std::to_string(ions_max) + " ions line 1 announces, found " +
                                 quote_line(line));
        const std::string iname = "ion " + std::to_string(ion + 1);
        Header6 ih;
        if (!read_header6(line, ih) || ih.nedos != nedos)
            f.fail(f.line(), "expected the header of the DOS of " + iname + " (line 6 again: " +
                                 quote_line(header) + "), found " + quote_line(line));
        for (std::size_t g = 0; g < points; ++g) {
            line = f.need("row " + std::to_string(g + 1) + " of the DOS of " + iname, note);
            const bool ok = row_numbers(line, v);
            if (ion == 0 && g == 0 && ok && v.size() >= 2) {
                // The columns per ion tell the orbitals and, with the spins of the total block,
                // whether each orbital has one value per spin or four components.
                const std::size_t c = v.size() - 1;
                // With two spin channels, 18 columns are 9 orbitals up and down. With one, 9
                // columns are 9 orbitals and 36 are 9 with four components, unless the caller says
                // the run is collinear. The plain reading is tried before the one with four
                // components, so 16 columns become 4 orbitals only when the caller states a
                // non-collinear run.
                if (spins == 2 && c % 2 == 0 && !orbital_names(c / 2).empty()) {
                    columns = c / 2;
                    components = 2;
                } else if (spins == 1 && !orbital_names(c).empty() &&
                           !(c == 16 && options.noncollinear.value_or(false))) {
                    columns = c;
                } else if (spins == 1 && c % 4 == 0 && !orbital_names(c / 4).empty() &&
                           options.noncollinear.value_or(true)) {
                    columns = c / 4;
                    components = 4;
                    dos.noncollinear = true;
                }
                if (columns == 0)
                    f.fail(f.line(),
                           "expected the energy and " +
                               std::string(spins == 2
                                               ? "6, 8, 18 or 32 columns (s p d, s p d f, the lm "
                                                 "columns or those with f, up and down)"
                                               : "3, 4, 9 or 16 columns (s p d, s p d f, the lm "
                                                 "columns or those with f), or four times as many "
                                                 "(a non-collinear run)") +
                               " in the rows of the DOS of ion 1, found " + std::to_string(c) +
                               " columns");
                dos.orbital_names = orbital_names(columns);
            }
            if (g == 0 && columns != 0) {
                // One more ion in each spin channel's array, as the file shows it.
                if (ion == 0) dos.partial.assign(spins, Projections());
                // Only the first extent grows from ion to ion, which relies on the ion being the
                // slowest index: the values already stored then keep their offsets. The extents
                // are set before size() is asked for the new length.
                for (Projections& p : dos.partial) {
                    p.n0 = ion + 1;
                    p.n1 = 1;
                    p.n2 = points;
                    p.n3 = columns;
                    p.doubles.resize(p.size());
                }
            }
            // Also catches a first row of ion 1 that is not numeric or holds fewer than two
            // numbers, since columns is then still 0. The energy in v[0] is counted here but
            // neither stored nor compared with that of the total block.
            if (!ok || columns == 0 || v.size() != columns * components + 1)
                f.fail(f.line(),
                       "expected row " + std::to_string(g + 1) + " of the DOS of " + iname +
                           " (the energy and " + std::to_string(columns * components) +
                           " numbers, as in the first row of ion 1), found " + quote_line(line));
            for (std::size_t s = 0; s < spins; ++s) {
                // Taken afresh for each row, because the resize for a new ion may move the
                // storage.
                double* out = &dos.partial[s](ion, 0, g, 0);
                // With up and down side by side, orbital 1 of the down channel is v[1 + 1 * 2 + 1]
                // = v[4]. With four components it is v[5], the total, and the three magnetisation
                // values after it are skipped.
                for (std::size_t o = 0; o < columns; ++o)
                    out[o] = v[1 + o * components + (components == 2 ? s : 0)];
            }
        }
        ++ion;
    }
    f.require_line_end();
    // No ion blocks at all is valid: the result then has the total DOS and no partial one.
    if (ion != 0 && static_cast<long long>(ion) != ions_a && static_cast<long long>(ion) != ions_b)
        f.fail(f.line() + 1, "expected the DOS of " + std::to_string(ions_max) +
                                 " ions (line 1), found the end of the file after " +
                                 std::to_string(ion));
    return dos;
}

}  // namespace orvalis
