#pragma once
// The k-path generator: from a crystal-system label and six lattice parameters to the
// high-symmetry points and path of the Setyawan-Curtarolo (2010) convention for that Bravais
// lattice, and from any path to the number of k-points on each of its segments.
#include <optional>
#include <string>

#include "kpath/point_table.hpp"

namespace orvalis {

// Segment counts above this are refused: such a path comes from a degenerate (next to
// zero-length) shortest segment or an absurd factor, and the KPOINTS file would be useless.
inline constexpr long long max_kpoints_per_segment = 100000;

class K_points {
  public:
    // Attributes, stored as passed. Lengths in Angstrom (only ratios matter), angles in degrees,
    // `factor` the number of k-points given to the shortest segment of a path.
    std::string ibrav;
    double lattice_a = 1;
    double lattice_b = 1;
    double lattice_c = 1;
    double alpha = 90;
    double beta = 90;
    double gamma = 90;
    long long factor = 10;
    // False for parameters that already stand in the convention's own setting (found from a
    // structure, as in POSCAR_standard): the C-centred orthorhombic and the monoclinic tables
    // then read the lengths as they are instead of sorting them first. Typed parameters are
    // sorted (true).
    bool sort_lengths = true;

    explicit K_points(std::string ibrav = "", double lattice_a = 1, double lattice_b = 1,
                      double lattice_c = 1, double alpha = 90, double beta = 90, double gamma = 90,
                      long long factor = 10);

    // The table of the lattice named by `ibrav` (exact, case-sensitive match of one of the 14
    // labels); nullopt for any other text. Throws orvalis::Error when the chosen table refuses
    // the parameters it reads (non-positive length, angle outside (0, 180), rhombohedral angle
    // of 120 or more, angles of no triclinic cell, triclinic reciprocal angles without a table,
    // and parameters so extreme that the points' coordinates are not finite, naming them).
    std::optional<Lattice_table> Kpoint_path();

    // One count per segment: trunc((d / dmin) * factor), d the segment's length and dmin the
    // shortest. Throws orvalis::Error for a factor below 2, an unknown key, a segment whose
    // length is not finite, a zero-length shortest segment, or a count above
    // max_kpoints_per_segment: named as a near-zero shortest segment when even a factor of 2
    // gives too many, otherwise as too large a factor, with the largest factor that fits.
    List_data min_distance(const Path& path, const Points& points) const;

    // The factor checks of min_distance alone: throws orvalis::Error for a factor below 2 or
    // above max_kpoints_per_segment.
    void check_factor() const;

    // Euclidean distance of two coordinate triples, taken on the fractional coordinates.
    static double Length(const Coordinates& point1, const Coordinates& point2);

    // Sorts the three lengths ascending into lattice_a <= lattice_b <= lattice_c. The tables of
    // the centred orthorhombic and the monoclinic lattices call it first when sort_lengths is
    // true.
    void order_parameters();
    // Moves the monoclinic angle into alpha: beta if it differs from 90, else gamma if it
    // differs from 90, else alpha stays.
    void angle_monoclinic();

    Lattice_table Kpoint_cubic();
    Lattice_table Kpoint_fcc();
    Lattice_table Kpoint_bcc();
    Lattice_table Kpoint_hexagonal();
    Lattice_table Kpoint_rhombohedral();
    Lattice_table Kpoint_tetragonal();
    Lattice_table Kpoint_body_tetragonal();
    Lattice_table Kpoint_orthorhombic();
    Lattice_table Kpoint_c_orthorhombic();
    Lattice_table Kpoint_face_orthorhombic();
    Lattice_table Kpoint_body_orthorhombic();
    Lattice_table Kpoint_monoclinic();
    Lattice_table Kpoint_c_monoclinic();
    Lattice_table Kpoint_triclinic();

  private:
    // The table of `ibrav` as its Kpoint_* function gives it, before the finiteness check.
    std::optional<Lattice_table> lattice_table();
};

}  // namespace orvalis
