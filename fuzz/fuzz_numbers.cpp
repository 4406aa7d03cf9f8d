// The numbers typed into the entry fields (energy window, dpi, lattice parameters, minimum
// number of points) as the core reads them, and the text forms the exports write back.
//
// The input is one to three entry texts, separated by line ends. Properties:
// - parse_real gives only finite values, and require_real throws orvalis::Error exactly when
//   parse_real refuses; the same for parse_whole / require_whole;
// - a whole number is also a real number, of the nearest double;
// - shortest_repr and shortest_entry_text read back as the very same double (sign of zero
//   included); fixed_decimals(v, 4) lies within half a unit of the fourth decimal;
// - three entries taken as an energy window either give a DOS histogram with one value per
//   bin, the sums of the strict windows around the grid values, or are refused with
//   orvalis::Error.
#include <cmath>
#include <cstring>

#include "analysis/dos_histogram.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "fuzz_support.hpp"

using namespace orvalis;

namespace {

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void check_entry(std::string_view text) {
    const auto real = parse_real(text);
    bool threw = false;
    try {
        const double r = require_real(text, "entry");
        FUZZ_CHECK(real && same_double(r, *real), "require_real and parse_real differ");
    } catch (const Error&) {
        threw = true;
    }
    FUZZ_CHECK(threw == !real, "require_real threw: %d, parse_real gave a value: %d", threw,
               real.has_value());

    const auto whole = parse_whole(text);
    threw = false;
    try {
        const long long w = require_whole(text, "entry");
        FUZZ_CHECK(whole && w == *whole, "require_whole and parse_whole differ");
    } catch (const Error&) {
        threw = true;
    }
    FUZZ_CHECK(threw == !whole, "require_whole threw: %d", threw);
    if (whole) {
        FUZZ_CHECK(real.has_value(), "whole number %lld is not a real number", *whole);
        FUZZ_CHECK(*real == static_cast<double>(*whole), "whole %lld read as real %.17g", *whole,
                   *real);
    }

    if (!real) return;
    const double v = *real;
    FUZZ_CHECK(std::isfinite(v), "non-finite value accepted");
    const std::string repr = shortest_repr(v);
    const auto back = parse_real(repr);
    FUZZ_CHECK(back && same_double(*back, v), "shortest_repr(%.17g) = \"%s\" reads back wrong", v,
               repr.c_str());
    const std::string entry = shortest_entry_text(v);
    const auto back2 = parse_real(entry);
    FUZZ_CHECK(back2 && same_double(*back2, v),
               "shortest_entry_text(%.17g) = \"%s\" reads back wrong", v, entry.c_str());
    if (std::fabs(v) < 1e12) {
        const std::string fixed = fixed_decimals(v, 4);
        const auto f = parse_real(fixed);
        FUZZ_CHECK(f && std::fabs(*f - v) <= 0.00005 + 1e-15 * std::fabs(v),
                   "fixed_decimals(%.17g, 4) = \"%s\"", v, fixed.c_str());
        const std::size_t dot = fixed.find('.');
        FUZZ_CHECK(dot != std::string::npos && fixed.size() - dot - 1 == 4,
                   "\"%s\" has not 4 decimals", fixed.c_str());
        FUZZ_CHECK((fixed[0] == '-') == std::signbit(v), "sign of \"%s\" for %.17g", fixed.c_str(),
                   v);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = orvalis::fuzz::as_text(data, size);
    std::vector<std::string_view> entries;
    while (entries.size() < 2) {
        const std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos) break;
        entries.push_back(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
    entries.push_back(text);
    for (std::string_view e : entries) check_entry(e);
    if (entries.size() != 3) return 0;

    // The energy window of the Load: min. Energy, max. Energy, Energy resolution.
    const auto minE = parse_real(entries[0]), maxE = parse_real(entries[1]),
               Eres = parse_real(entries[2]);
    if (!minE || !maxE || !Eres) return 0;
    long long n = 0;
    try {
        n = dos_bin_count(*minE, *maxE, *Eres);
    } catch (const Error&) {
        return 0;
    }
    FUZZ_CHECK(n <= max_dos_bins, "%lld bins", n);
    if (n > 20000) return 0;  // valid, but too slow to check bin by bin at every execution
    Energy e;
    e.energy = Array2(2, 3);
    e.weight = {0.25, 0.25, 0.5};
    e.energy.data = {*minE, *maxE, 0.5 * (*minE + *maxE), -1.0, 0.0, 1.0};
    Array2 ones(2, 3);
    for (double& v : ones.data) v = 1.0;
    const DosHistogram h = sum_partial_DOS(e, ones, *minE, *maxE, *Eres);
    FUZZ_CHECK(static_cast<long long>(h.grid.size()) == std::max(n, 0LL) &&
                   h.values.size() == h.grid.size(),
               "%zu bins for a window of %lld", h.grid.size(), n);
    // The sums are those of the strict windows as computed: a state on an edge counts in
    // neither bin, and one inside the overlap of two neighbouring windows whose rounded edges
    // cross counts in both, exactly as the windows define it.
    for (std::size_t i = 0; i < h.values.size(); ++i) {
        const double g = *minE + static_cast<double>(i) * *Eres + 0.001;
        FUZZ_CHECK(same_double(h.grid[i], g), "grid value %zu is %.17g, not %.17g", i, h.grid[i],
                   g);
        double expected = 0;
        for (std::size_t j = 0; j < e.nb(); ++j)
            for (std::size_t k = 0; k < e.nk(); ++k) {
                const double en = e.energy(j, k);
                if (g - 0.5 * *Eres < en && en < g + 0.5 * *Eres) expected += e.weight[k];
            }
        FUZZ_CHECK(h.values[i] == expected, "bin %zu holds %.17g, its window %.17g", i, h.values[i],
                   expected);
    }
    return 0;
}
