#pragma once
// The structure file CONTCAR (or POSCAR) of a calculation folder: the lattice (lines 2 to 5),
// the species names (line 6) and the number of ions of each species (line 7).
#include <string>
#include <vector>

#include "analysis/lattice.hpp"

namespace orvalis {

// The lattice vectors of lines 3 to 5 scaled as VASP scales them by line 2: one positive
// number multiplies every vector; one negative number is the cell volume in cubic Angstrom,
// and the vectors are scaled to that volume; three positive numbers multiply the x, y and z
// components. Further words after the numbers of a line (comments) are ignored. Throws
// orvalis::Error naming the file and line when a line is missing or holds no such numbers,
// when a scale factor is 0 (or one of three is not positive), and when the vectors span no
// volume.
LatticeVectors read_lattice_vectors(const std::string& contcar_path);

// The species names of line 6, in order. VASP 6 writes each name with the hash of its
// potential ("Ta/b94d0231aa3"); the part before the "/" is the name ("Ta"). Throws
// orvalis::Error naming the file when it cannot be read, has fewer than six lines, or is an
// old-style file whose line 6 already holds the ion counts (no species line).
std::vector<std::string> read_species_names(const std::string& contcar_path);

// The whole numbers of line 7: the number of ions of each species, in the order of the
// species names. Throws orvalis::Error naming the file and line 7 when the line is missing or
// holds anything but whole numbers of at least 0.
std::vector<int> read_species_counts(const std::string& contcar_path);

}  // namespace orvalis
