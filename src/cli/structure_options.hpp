#pragma once
// The options of kpath and kpoints that take the lattice from a structure file instead of the
// KPOINTS dialog's entries, and the spacing of k-points by true reciprocal length.
#include <optional>
#include <set>
#include <string>

#include "analysis/structure_listing.hpp"
#include "cli/args.hpp"

namespace orvalis::cli {

// --structure --symprec --density.
extern const std::set<std::string> structure_options;
std::string structure_options_help();

// The k-points per 1/Angstrom of --density, or 0 (the generator's rule) when it is not given.
// Throws orvalis::Error naming the option for a value that is not a number above 0.
double points_per_inverse_angstrom(const Args& args);

// The listing of the structure --structure names, at --symprec, with --points or --density and
// the --skip positions unticked; nothing when --structure is not given. Throws UsageError when
// --structure is given with any of --lattice and the six parameters, or --symprec without
// --structure; orvalis::Error naming the option for a wrong value, and naming the file, the
// line where there is one, and the reason for a file that is no usable structure.
std::optional<StructureListing> structure_listing_of(const Args& args);

// The listing of --structure when it was given, else that of --lattice and the six parameters
// with --skip and --density applied.
LatticeListing listing_of(const Args& args, const std::optional<StructureListing>& structure);

}  // namespace orvalis::cli
