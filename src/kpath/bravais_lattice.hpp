#pragma once
// The Bravais lattice of a crystal structure, found from the structure's symmetry (spglib):
// its space group, which of the 14 lattices it has, the parameters of its conventional cell in
// the setting of the Setyawan-Curtarolo convention, and the standard primitive cell, the cell
// in which the reciprocal coordinates of the k-path's points mean what their labels say. A
// band run's k-points, given in its own cell, are named by the points of that lattice's table.
#include <string>
#include <vector>

#include "kpath/matrix3.hpp"
#include "kpath/point_table.hpp"
#include "kpath/standard_lattice.hpp"

namespace orvalis {

// The tolerance of the symmetry search in Angstrom, as other tools use it.
inline constexpr double default_symprec = 0.01;

// The longest lattice vector (Angstrom) the symmetry search takes.
inline constexpr double largest_cell_vector = 1e4;

// A crystal structure as the symmetry search takes it.
struct CrystalCell {
    Matrix3 lattice{};                   // rows a1, a2, a3 in Angstrom
    std::vector<Coordinates> positions;  // fractional coordinates, one per ion
    std::vector<int> types;              // the species of each ion, as an index from 0
};

struct StandardCell {
    std::string spacegroup;  // international short symbol, "Fd-3m"
    int number = 0;          // space-group number, 1 to 230
    std::string pearson;     // Pearson symbol of the Bravais lattice, "cF"
    std::string label;       // its crystal-system label, "Cubic, face-centered, cF"
    // The conventional cell in the convention's setting: a <= b <= c for the primitive,
    // face-centred and body-centred orthorhombic cells; a <= b for the C-centred one, whose
    // centred face is spanned by a and b; for the monoclinic cells the twofold axis along a,
    // alpha < 90 the angle between b and c, beta = gamma = 90, and b <= c for the primitive one;
    // the rhombohedral cell itself (a = b = c, alpha = beta = gamma); for the triclinic cell
    // reciprocal angles all at 90 or above or all below 90, kgamma the one nearest 90. Lengths
    // and angles are rounded to 10 decimals, so a cell built from decimal numbers gives them
    // back as typed.
    LatticeParameters parameters;
    // The standard primitive cell: lattice = standard_primitive_cell(label, parameters) (the
    // convention's orientation), ions from spglib's symmetrised standard cell in its primitive
    // cell, fractional coordinates in [0, 1), sorted by species, each species in the order
    // spglib gives.
    CrystalCell primitive;
    // Rows: the standard primitive vectors in terms of the given cell's vectors,
    // p_i = sum_j to_primitive[i][j] a_j (up to the rotation into the convention's
    // orientation). A k-point with fractional coordinates k in the given cell's reciprocal
    // vectors has coordinates to_primitive k in the standard primitive cell's.
    Matrix3 to_primitive{};
    // Whether the given cell already is the standard primitive cell up to a rotation: its
    // vectors, as the symmetry search relates them to the standard ones (to_primitive), have
    // the lengths and angles of the standard primitive vectors, in order.
    bool standard_primitive = false;
    double symprec = default_symprec;
};

// The symmetry of `cell` at the tolerance `symprec` (Angstrom) and its standard cells. Throws
// orvalis::Error for a cell without ions, a tolerance that is not above zero, a lattice vector
// longer than largest_cell_vector, or a structure
// whose symmetry spglib cannot find at this tolerance (with spglib's reason).
StandardCell find_standard_cell(const CrystalCell& cell, double symprec = default_symprec);

// The Pearson symbol of the Bravais lattice of space group `number`, whose international
// symbol `symbol` starts with its centring letter: hR for the R groups among 143 to 167, oS for
// the A- and C-centred orthorhombic groups.
std::string pearson_symbol(int number, const std::string& symbol);

// Names the k-points of a band run by the high-symmetry points of its lattice.
class HighSymmetryNames {
  public:
    // `cell` as find_standard_cell gives it for the run's structure; `table` the lattice table
    // listed for its label and parameters (list_lattice_in_standard_setting).
    HighSymmetryNames(const StandardCell& cell, const Lattice_table& table);

    // The label ("\Gamma", "Z_1") of the table's point that `k` equals, or that a rotation of
    // the point group of the Bravais lattice and a reciprocal lattice vector carry into `k`,
    // within `tolerance` in each coordinate; "" when there is none. `k` is given in fractional
    // coordinates of the reciprocal vectors of the cell find_standard_cell was given (the run's
    // own cell, standard primitive or not). When two points fit, the nearer one.
    std::string label(const Coordinates& k, double tolerance = 1e-4) const;

  private:
    struct Image {
        std::size_t label;  // index into labels_
        Coordinates k;      // in the given cell's reciprocal coordinates
        bool unrotated;     // the table's point itself, not a rotation of it
    };
    std::vector<Image> images_;  // every point of the table under every rotation
    Matrix3 to_primitive_{};
    Matrix3 from_primitive_{};
    std::vector<std::string> labels_;
};

}  // namespace orvalis
