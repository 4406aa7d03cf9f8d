#pragma once
// The shapes a lattice table hands out: the high-symmetry points of one Bravais lattice, a
// path through them, and the number of k-points placed on each segment of a path.
#include <array>
#include <map>
#include <string>
#include <vector>

namespace orvalis {

using Coordinates = std::array<double, 3>;

// One high-symmetry point: fractions of the reciprocal lattice vectors and the label in
// math typesetting form ("\Gamma", "\Sigma_1", "Z_1", "X").
struct Point_entry {
    Coordinates point{};
    std::string Sym;
    bool operator==(const Point_entry&) const = default;
};

// Point key ("Gamma", "Sigma1", "Z1") to its entry; the key is the label without backslash
// and underscore.
using Points = std::map<std::string, Point_entry>;

// A directed segment [from-key, to-key]; a path is the ordered list of its segments.
using Segment = std::array<std::string, 2>;
using Path = std::vector<Segment>;

// One k-point count per segment of a path, both end points included.
using List_data = std::vector<long long>;

// What a lattice table returns: its points, its path and the name of the variant of the
// Setyawan-Curtarolo convention it chose (CUB, BCT2, ORCF3, MCLC4, TRI1a, ...).
struct Lattice_table {
    Points points;
    Path path;
    std::string variant;
    bool operator==(const Lattice_table&) const = default;
};

}  // namespace orvalis
