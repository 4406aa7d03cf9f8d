#pragma once
// A crystal structure as the structure files of a run give it (POSCAR, CONTCAR, the final
// structure of vasprun.xml): the lattice, the species with their ion counts, and the ions'
// fractional positions in species order.
#include <string>
#include <vector>

#include "analysis/lattice.hpp"

namespace orvalis {

struct Structure {
    std::string file;     // path, for messages
    std::string comment;  // line 1 of a POSCAR
    LatticeVectors lattice;
    std::vector<std::string> species;  // one name per count, in order
    // False when the file names no species (a VASP 4 POSCAR): `species` were then taken from
    // elsewhere or made up ("X1", "X2", ...).
    bool species_named = true;
    std::vector<int> counts;      // ions of each species
    std::vector<Vec3> positions;  // fractional coordinates, one per ion, in species order

    std::size_t ions() const { return positions.size(); }
};

}  // namespace orvalis
