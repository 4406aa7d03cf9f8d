/*
 * Chooses where the ticks of a numeric axis fall and writes their labels. An axis length gives a
 * limit on intervals, the limit and the range give positions, and the largest position decides
 * whether a power of ten is taken out. The labels and the note beside them must get the same
 * exponent, or the axis misstates its values.
 */
#include "figure/ticks.hpp"

#include <algorithm>
#include <cmath>

#include "common/number_format.hpp"

namespace orvalis::figure {

std::vector<double> nice_ticks(double lo, double hi, int max_intervals) {
    if (lo > hi) std::swap(lo, hi);
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
    if (hi - lo <= 0) {
        return {lo};
    }
    max_intervals = std::max(1, max_intervals);
    double raw = (hi - lo) / max_intervals;
    double scale = std::pow(10.0, std::floor(std::log10(raw)));
    static constexpr double steps[] = {1, 2, 2.5, 5, 10, 20};
    double tol = (hi - lo) * 1e-10;
    std::vector<double> best;
    for (double s : steps) {
        double step = s * scale;
        // A step below raw would give too many intervals; the slack keeps one that equals raw but
        // for rounding.
        if (step < raw * (1 - 1e-12)) continue;
        double first = std::ceil((lo - tol) / step);
        double last = std::floor((hi + tol) / step);
        std::vector<double> t;
        for (double k = first; k <= last; k += 1) {
            double v = k * step;
            // k is whole, so this catches only zero: ceil of a tiny negative quotient is -0.0,
            // which becomes plain 0.
            if (std::abs(v) < step * 1e-9) v = 0;
            t.push_back(v);
        }
        // With fewer than two ticks a wider step is tried: 1 to 9 in one interval tries 10 and 20,
        // meets neither and returns an empty list.
        if (t.size() >= 2) return t;
        if (best.empty()) best = t;
    }
    return best;
}

int tick_intervals_for(double length_pt, double label_size_pt, bool horizontal) {
    double per = label_size_pt * (horizontal ? 3.0 : 2.0);
    if (!(per > 0)) return 9;
    // 200 pt with 10 pt labels gives 6 intervals along x; along y it gives 10, cut to 9.
    int n = static_cast<int>(std::floor(length_pt / per));
    return std::clamp(n, 1, 9);
}

int tick_exponent(const std::vector<double>& ticks) {
    double biggest = 0;
    for (double t : ticks)
        if (std::isfinite(t)) biggest = std::max(biggest, std::abs(t));
    if (biggest == 0) return 0;
    int e = static_cast<int>(std::floor(std::log10(biggest)));
    return (e <= -5 || e >= 6) ? e : 0;
}

std::string exponent_label(int exponent) {
    return "$\\times10^{" + std::to_string(exponent) + "}$";
}

std::vector<std::string> format_tick_labels(const std::vector<double>& given, int exponent) {
    std::vector<double> ticks = given;
    if (exponent != 0)
        for (double& t : ticks) t /= std::pow(10.0, exponent);
    // Decimals: enough that every tick reads exactly at the step's precision.
    int decimals = 0;
    for (double t : ticks) {
        int d = 0;
        while (d < 10) {
            double scaled = t * std::pow(10.0, d);
            // 0.25 fails as 0.25 and 2.5 and passes as 25, so it needs two decimals.
            if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, std::abs(scaled)))
                break;
            ++d;
        }
        decimals = std::max(decimals, d);
    }
    // A range of whole numbers shown as fractions (0 .. 1 by 0.2 has tick 0.2) still writes
    // "0.0" and "1.0", as the other labels have decimals.
    std::vector<std::string> out;
    for (double t : ticks) {
        if (std::abs(t) < 1e-12) t = 0;
        std::string s = fixed_decimals(t, decimals);
        if (s.rfind("-", 0) == 0) {
            // A tiny negative tick can round to zero, which must not show a minus sign.
            bool all_zero = s.find_first_not_of("-0.") == std::string::npos;
            s = all_zero ? s.substr(1) : "\u2212" + s.substr(1);
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace orvalis::figure
