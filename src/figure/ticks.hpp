#pragma once
// Automatic tick positions with "nice" steps (1, 2, 2.5, 5 times a power of ten) and
// the texts of numeric tick labels.
#include <string>
#include <vector>

namespace orvalis::figure {

// At most `max_intervals` intervals across [lo, hi] (lo > hi is allowed: the ticks come in
// ascending order anyway), with the smallest nice step that gives no more. Only ticks inside
// the range are returned; a tiny tolerance keeps the ends (0 and 1 of 0..1).
std::vector<double> nice_ticks(double lo, double hi, int max_intervals);

// How many intervals fit along an axis of `length_pt` points whose labels are
// `label_size_pt` high: x labels need about three label sizes, y labels two; 1 to 9.
int tick_intervals_for(double length_pt, double label_size_pt, bool horizontal);

// Labels with the same number of decimals for all ticks, just enough for the step, and a
// true minus sign (U+2212): "−4", "0.0", "0.5", "2.5". With `exponent` n the ticks are written
// in units of 10^n (the axis then shows "×10^n" once).
std::vector<std::string> format_tick_labels(const std::vector<double>& ticks, int exponent = 0);

// The power of ten that very small or very large ticks are written in (their largest magnitude
// below 1e-4 or from 1e6 on), or 0 when they read well as they are.
int tick_exponent(const std::vector<double>& ticks);

// "$\times10^{-6}$", the note that goes with labels written in units of 10^exponent.
std::string exponent_label(int exponent);

}  // namespace orvalis::figure
