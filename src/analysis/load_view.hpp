#pragma once
// A Load as one figure or CSV pair shows it: the k-axis spaced by count or by true distance, and
// the DOS as the histograms of the Load or smeared by Gaussians in states per eV.
#include <memory>

#include "analysis/dos_smeared.hpp"
#include "analysis/load_pipeline.hpp"
#include "analysis/projection_groups.hpp"

namespace orvalis {

enum class DosMode {
    histogram,  // the sum of projection x k-point weight per bin (the Load's own numbers)
    smeared,    // a Gaussian of width sigma per state, in states per eV
    vasp,       // VASP's own DOS (vasprun.xml <dos> or DOSCAR) on its grid, in states per eV
};

struct ViewOptions {
    bool true_distance = false;  // the k-axis spaced by the true reciprocal distance
    DosMode dos_mode = DosMode::histogram;
    double sigma = default_dos_sigma;  // eV, for DosMode::smeared
    // Projection groups (parse_projection_groups): each gets its projections on the band
    // record, their weights and its DOS curve, by the DOS mode above. Empty: none.
    ProjectionGroups groups;
    bool operator==(const ViewOptions&) const = default;
};

// The channel `load` (and its spin-down channel, if any) with the k-axis (Band.kpts, ticks,
// distance, breaks), the DOS curves (DOS.totDOS_DOS, partial_DOS, orbital_DOS) and the
// projection groups (group_names, band_groups, contrib_group, group_DOS) the options choose;
// with the default options `load` itself. The groups are summed from the full projections of
// both records (Energy::projections); a view holds no full projections of its own (its
// records' `projections` are empty), as they are too large to copy for each figure. Throws
// orvalis::Error when the true distance cannot be had, sigma is not usable, or the records hold no
// full projections for the groups.
std::shared_ptr<const LoadResult> load_view(std::shared_ptr<const LoadResult> load,
                                            const ViewOptions& options);

// Which spin channels a figure or CSV pair shows.
enum class SpinChoice { both, up, down };

// The channels of `load` that `spin` chooses, in order (up, then down). A run with one channel
// has only "up": `both` and `up` give it, `down` is refused with orvalis::Error.
std::vector<std::shared_ptr<const LoadResult>> spin_channels(
    const std::shared_ptr<const LoadResult>& load, SpinChoice spin);

}  // namespace orvalis
