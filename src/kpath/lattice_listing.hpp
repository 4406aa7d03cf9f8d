#pragma once
// One listing of a lattice's high-symmetry path, as "Create List of High-Symmetry Points" of
// the KPOINTS dialog makes it and as `orvalis-cli kpath` / `kpoints` print and write it: the
// entries read as the dialog reads them, a new generator, its point table and path, and which
// segments are ticked.
#include <array>
#include <string>
#include <vector>

#include "common/json_text.hpp"
#include "kpath/k_points.hpp"
#include "kpath/standard_lattice.hpp"

namespace orvalis {

// The seven numeric entries of the dialog, in its order: lengths a, b, c (Angstrom), angles
// alpha, beta, gamma (degrees) and "Minimum # of points".
inline constexpr std::size_t lattice_entry_count = 7;

struct LatticeEntries {
    std::string label = "Triclinic, primitive, aP";  // the first crystal system of the menu
    // The texts as typed; the starting values of the dialog and the defaults of the CLI.
    std::array<std::string, lattice_entry_count> texts{"1", "1", "1", "90", "90", "90", "10"};
    // How a wrong text is named in a message: the dialog's captions by default; the CLI gives
    // its option names.
    std::array<std::string, lattice_entry_count> names{"Lattice parameter a / Ang",
                                                       "Lattice parameter b / Ang",
                                                       "Lattice parameter c / Ang",
                                                       "Alpha / deg",
                                                       "Beta / deg",
                                                       "Gamma / deg",
                                                       "Minimum # of points"};
};

struct LatticeListing {
    std::string label;  // the crystal-system label the points were listed for
    K_points kpts;      // the generator, as its tables left it (sorted lengths, monoclinic angle)
    Lattice_table table;
    std::vector<bool> ticked;  // one per segment of table.path; all true after a listing
    // How the k-points of a segment are counted: 0 (the default) by the generator's rule, in
    // proportion to the shortest ticked segment with kpts.factor on it; a number above 0 by the
    // segment's true length in reciprocal space, that many k-points per 1/Angstrom (2 pi
    // included), in the standard primitive cell of the lattice (counts_by_length).
    double points_per_inverse_angstrom = 0;

    // The ticked segments, in path order.
    Path selected() const;
    // The k-point count of every ticked segment (min_distance over them, or counts_by_length
    // when points_per_inverse_angstrom is not 0) and their sum. Throw orvalis::Error when the
    // counts are refused (a zero-length shortest segment, too many k-points).
    List_data counts() const;
    long long total() const;
    // The standard primitive cell of the listed lattice and parameters (rows in Angstrom), the
    // cell in which the points' coordinates hold.
    Matrix3 primitive_cell() const;
};

// Converts the texts (reals, and a whole number for the factor), builds a new generator on
// `entries.label` and lists its table with every segment ticked. Throws orvalis::Error naming
// the entry whose text is not a number, a factor out of range, a label that is none of the 14,
// or parameters the lattice table refuses; nothing is listed then.
LatticeListing list_lattice(const LatticeEntries& entries);

// The listing of parameters that already stand in the convention's own setting (found from a
// structure): as list_lattice on these numbers, except that the C-centred orthorhombic and the
// monoclinic tables use the lengths as given instead of sorting them, so the coordinates fit
// the cell standard_primitive_cell(label, parameters). Throws orvalis::Error as list_lattice.
LatticeListing list_lattice_in_standard_setting(const std::string& label,
                                                const LatticeParameters& parameters,
                                                long long factor);

// The crystal-system label that `text` names: one of the 14 labels, or the Pearson symbol at its
// end ("cF"). Throws orvalis::Error starting with `what` ("--lattice: ...") for anything else.
std::string crystal_label_named(const std::string& text, const std::string& what);

// Unticks the segments at the 1-based `positions` of the listing's path. Throws orvalis::Error
// starting with `what` ("--skip: 7 is not a segment of the CUB path (1 to 6)").
void untick_segments(LatticeListing& listing, const std::vector<long long>& positions,
                     const std::string& what);

// What `orvalis-cli kpath --json` prints: lattice, variant, points (key -> point, Sym), path,
// ticked, counts (one per ticked segment) and total.
Json lattice_listing_json(const LatticeListing& listing);

}  // namespace orvalis
