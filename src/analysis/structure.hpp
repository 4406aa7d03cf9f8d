#pragma once
// A crystal structure as the structure files of a run give it (POSCAR, CONTCAR, the final
// structure of vasprun.xml): the lattice, the species with their ion counts, and the ions'
// fractional positions in species order; and the reader of POSCAR and CONTCAR files.
#include <string>
#include <string_view>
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

// Two ions closer than this (Angstrom), counting periodic images, overlap: no structure file of
// a real crystal has them, so such a file is refused.
inline constexpr double overlap_distance = 0.5;

// Reads a POSCAR or CONTCAR as VASP does:
// - line 1 the comment; line 2 the scale (one factor, a negative cell volume, or three factors,
//   one per Cartesian axis); lines 3 to 5 the lattice vectors (read_lattice_vectors' rules);
// - line 6 the species names when its first word starts with a letter (VASP 5 and 6; the
//   "/hash" VASP 6 writes after a name is dropped), followed by the ion counts; otherwise line 6
//   holds the counts (VASP 4): the species are then the element symbols the comment line starts
//   with when it names as many of them (such as "Si" or "Mo2 S4"), else "X1", "X2", ...;
// - an optional "Selective dynamics" line (first letter S), then "Direct" or "Cartesian" (first
//   letter D, or C or K); one position per ion, three numbers followed by anything (the
//   selective-dynamics flags); Cartesian positions scaled as the lattice vectors are;
// - whatever follows the positions after an empty line (velocities, predictor-corrector data)
//   is ignored.
// Throws orvalis::Error naming the file, the line and the reason for a file that is not such a
// structure (a missing or malformed line), ion counts that are not whole numbers of at least 0,
// as many counts as species names, a structure of 0 atoms, lattice vectors that span no volume
// or are longer than largest_cell_vector (10000 Angstrom),
// fewer or more position lines than the counts add up to, and two ions (or an ion and a periodic
// image of an ion) closer than overlap_distance.
//
// A vasprun.xml (a name ending in ".xml" or ".xml.gz", or a text starting with '<') gives its
// final structure (read_vasprun), with the species of <atominfo>, checked by check_structure.
Structure read_structure(const std::string& path);

// Checks a structure that was not read from a POSCAR text (vasprun.xml, a Python object): as
// many counts as species, counts that add up to the positions and to at least one ion, lattice
// vectors that span a volume and are at most largest_cell_vector long, finite positions, and no
// two ions closer than overlap_distance. Throws orvalis::Error naming structure.file (line 0).
void check_structure(const Structure& structure);

// The same on text already read; `file` names it in messages.
Structure parse_structure(std::string_view text, const std::string& file);

// Lines 2 to 5 of a POSCAR or CONTCAR, split into lines: the lattice vectors scaled as VASP
// scales them, with the rules and messages of read_lattice_vectors. `axis_scale` receives the
// factor of each Cartesian axis, by which Cartesian positions are scaled as well.
LatticeVectors poscar_lattice(const std::vector<std::string_view>& lines, const std::string& file,
                              Vec3& axis_scale);

// A POSCAR of `structure` in the VASP 5 layout: the comment, scale 1.0, the lattice vectors in
// Angstrom, the species names and counts, "Direct" and the fractional positions, 12 decimals.
std::string poscar_text(const Structure& structure);

}  // namespace orvalis
