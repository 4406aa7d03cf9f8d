#pragma once
// The horizontal axis of the band plot, from POINTS.json (the number of k-points of each
// segment) and KPOINTS (the high-symmetry labels), as written by the KPOINTS writer.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct KAxis {
    std::vector<std::string> ticks;  // "$\Gamma$", "X", "M$\mid$ R", ...
    std::vector<double> distance;    // tick positions from 0 to 1, increasing
};

// The label of a KPOINTS point line: its last token, wrapped as "$...$" for mathematical
// typesetting when it is longer than one character ("\Gamma" gives "$\Gamma$", "X" stays X).
std::string tick_label(std::string_view line);

// The segment point counts of POINTS.json: a JSON array of whole numbers, each at least 1.
// Throws orvalis::Error naming the file for anything else, and for an empty array.
std::vector<long long> read_points_json(const std::string& path);

// Builds the tick labels and positions from the segment counts and the lines of KPOINTS, and
// turns the record's k-point numbers into k-axis positions (number / total count). Checks that
// KPOINTS has one block of point lines per count, each as long as its count, separated and
// closed by single blank lines, and that the counts add up to the record's k-points; throws
// orvalis::Error naming the file and line otherwise.
KAxis get_distance(Energy& band, const std::vector<long long>& Kpoint_mesh,
                   const std::vector<std::string_view>& kpoints, const std::string& kpoints_file,
                   const std::string& points_file);

}  // namespace orvalis
