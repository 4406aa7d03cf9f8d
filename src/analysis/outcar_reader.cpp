/*
 * Goes through an OUTCAR once from start to end, choosing the lines of interest by their first
 * character after the blanks and then by their prefix. Each Fermi energy replaces the one before
 * it, while the ion counts stay as first found. Species are gathered in two lists, and which one
 * is returned is settled only after the last line.
 */
#include "analysis/outcar_reader.hpp"

#include "analysis/number_scan.hpp"
#include "analysis/vasp_text.hpp"

namespace orvalis {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && scan::is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && scan::is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// "Fe" of "Fe_pv", "Si" of "Si_GW", "H" of "H.75": the element of a potential's name.
std::string element_of(std::string_view name) {
    // Without any of these characters the cut is npos and substr keeps the whole name; "Fe_pv" is
    // cut at 2, giving "Fe".
    const std::size_t cut = name.find_first_of("_./");
    return std::string(name.substr(0, cut));
}

}  // namespace

Outcar read_outcar(const std::string& path) {
    VaspTextFile f(path);
    Outcar out;
    std::vector<std::string> vrhfin;
    LineTokens t;
    std::string_view line;
    bool last_was_efermi = false;
    while (f.next(line)) {
        // Cleared before blank lines are skipped, so it stays true only when the very last line is
        // an E-fermi line.
        last_was_efermi = false;
        const std::string_view s = trim(line);
        if (s.empty()) continue;
        switch (s[0]) {
            case 'E':
                // " E-fermi :   5.8561     XC(G=0): -10.3213     alpha+bet : -6.2734"
                if (s.substr(0, 7) == "E-fermi") {
                    tokenize(s, t);
                    double v = 0;
                    // The colon may stand alone ("E-fermi : 5.8561", value in the third token) or
                    // touch the number (":5.8561", colon removed). A missing value leaves an empty
                    // token, which is refused below.
                    std::string_view value = t.count >= 2 ? t[1] : std::string_view();
                    if (value == ":")
                        value = t.count >= 3 ? t[2] : std::string_view();
                    else if (value.size() > 1 && value[0] == ':')
                        value.remove_prefix(1);
                    if (!scan::token_real(value, v))
                        f.fail(f.line(),
                               "expected the Fermi energy (a number) after "
                               "\"E-fermi :\", found " +
                                   quote_line(line));
                    out.efermi = v;
                    out.efermi_line = f.line();
                    last_was_efermi = true;
                }
                break;
            case 'T':
                // "TITEL  = PAW_PBE Si 05Jan2001"
                if (s.substr(0, 5) == "TITEL") {
                    const std::size_t eq = s.find('=');
                    tokenize(eq == std::string_view::npos ? std::string_view() : s.substr(eq + 1),
                             t);
                    if (t.count >= 2) out.species.push_back(element_of(t[1]));
                }
                break;
            case 'V':
                // "VRHFIN =Si: s p"
                if (s.substr(0, 6) == "VRHFIN") {
                    const std::size_t eq = s.find('='), colon = s.find(':');
                    // The colon must come after the equals sign, or the length below would wrap
                    // around. In "VRHFIN =Si: s p" they stand at 7 and 10, which leaves two
                    // characters.
                    if (eq != std::string_view::npos && colon != std::string_view::npos &&
                        colon > eq)
                        vrhfin.push_back(element_of(trim(s.substr(eq + 1, colon - eq - 1))));
                }
                break;
            case 'i':
                // "ions per type =               2   1"
                if (s.substr(0, 13) == "ions per type" && out.ions_per_type.empty()) {
                    const std::size_t eq = s.find('=');
                    tokenize(eq == std::string_view::npos ? std::string_view() : s.substr(eq + 1),
                             t);
                    for (std::size_t k = 0; k < t.count && k < LineTokens::max; ++k) {
                        long long n = 0;
                        if (!scan::token_whole(t[k], n) || n < 0)
                            f.fail(f.line(),
                                   "expected the ions of each species (whole numbers) "
                                   "after \"ions per type =\", found " +
                                       quote_line(line));
                        out.ions_per_type.push_back(static_cast<int>(n));
                    }
                }
                break;
            default:
                break;
        }
    }
    // A number cut from "5.8561" to "5.8" still parses, so only the missing line end can reveal
    // it.
    if (last_was_efermi) f.require_line_end();
    // The lists are never merged, as a file with both kinds of line would then name its species
    // twice.
    if (out.species.empty()) out.species = std::move(vrhfin);
    return out;
}

// Costs a full read, and a malformed "ions per type" line throws here too.
std::optional<double> read_outcar_efermi(const std::string& path) {
    return read_outcar(path).efermi;
}

}  // namespace orvalis
