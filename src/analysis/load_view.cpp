/*
 * Builds what a figure or an export shows from a finished Load, which stays unchanged. With
 * default options load_view hands back the Load itself; otherwise channel_view copies one channel
 * without its full projections, then replaces the k-axis, the DOS curves or the projection groups
 * that the options ask for. The curves are computed from the Load's own records, since the copy
 * lacks the projections that groups need. A spin-down channel takes the same path and is hung on
 * the copy, so both channels follow the same options. spin_channels then picks the channels to
 * draw from a Load or a view.
 */
#include "analysis/load_view.hpp"

#include <algorithm>

#include "analysis/projection_weights.hpp"
#include "common/error.hpp"
#include "common/number_parse.hpp"

namespace orvalis {

namespace {

// A view starts from its Load without the records' full projections: it draws and exports only
// what they sum to, and they are the largest part of a Load by far (bands x k-points x ions x
// columns), too large to copy for each figure. Every other member is copied; the sizes below
// stop the build when a member is added to Energy or LoadResult and not to these lists.
Energy without_projections(const Energy& e) {
    // The size is that of a build with 8-byte pointers; other builds skip the check.
    static_assert(sizeof(void*) != 8 || sizeof(Energy) == 584,
                  "a member added to Energy must be copied here too");
    // `projections` stays empty in the copy, so anything that sums ions or orbitals into groups
    // must be given the Load's record, not this one.
    Energy out;
    out.file = e.file;
    out.kpts = e.kpts;
    out.coord = e.coord;
    out.weight = e.weight;
    out.energy = e.energy;
    out.occ = e.occ;
    out.totDOS = e.totDOS;
    out.DOS_elements = e.DOS_elements;
    out.DOS_orbitals = e.DOS_orbitals;
    out.DOS_element_new = e.DOS_element_new;
    out.orbital_names = e.orbital_names;
    out.mz_total = e.mz_total;
    out.energy_DOS = e.energy_DOS;
    out.totDOS_DOS = e.totDOS_DOS;
    return out;
}

// VASP's own DOS of the DOS run in place of the Load's histograms: the points of VASP's grid
// within the energy window (relative to the zero of the Load), the total of the channel (both
// channels summed when the Load joined them into one), and the per-ion densities summed over the
// ions of each species and, per orbital column, over all ions, as the PROCAR columns are summed.
void vasp_dos_view(const LoadResult& load, LoadResult& v) {
    if (!load.origin.vasp_dos)
        throw Error(
            "the DOS run gives no DOS of VASP's own (the <dos> block of vasprun.xml, or DOSCAR)");
    const VaspDos& d = *load.origin.vasp_dos;
    const double minE = load.window.lo;
    const double maxE = load.window.hi;
    const double zero = load.origin.zero_energy;
    // In a Load of two spins only the spin-up result holds `spin_down`, so a result without it is
    // the down channel and takes index 1, or index 0 when VASP's DOS has a single channel. A Load
    // of one spin sums whatever channels there are: 1.5 and 1.25 at one grid point give 2.75.
    std::vector<std::size_t> channels;
    if (load.spins == 2)
        channels = {!load.spin_down && d.spins() > 1 ? std::size_t{1} : std::size_t{0}};
    else
        for (std::size_t c = 0; c < d.spins(); ++c) channels.push_back(c);
    // Indices into VASP's grid of the points kept, both window ends included. With the zero at 2
    // eV and a window from -5 to 5, the energies from -3 to 7 eV in the file are kept and become
    // -5 to 5.
    std::vector<std::size_t> at;
    std::vector<double> grid;
    for (std::size_t i = 0; i < d.points(); ++i) {
        const double e = d.energy[i] - zero;
        if (e >= minE && e <= maxE) {
            at.push_back(i);
            grid.push_back(e);
        }
    }
    std::vector<double> total(at.size(), 0.0);
    for (std::size_t c : channels)
        for (std::size_t j = 0; j < at.size(); ++j) total[j] += d.total[c][at[j]];
    // Without column names the Load's number of orbital curves is kept. When there are no per-ion
    // densities either, the species and orbital curves stay at zero but still have one value per
    // grid point.
    const std::size_t columns =
        d.orbital_names.empty() ? v.orbital_DOS.size() : d.orbital_names.size();
    std::vector<std::vector<double>> species(v.species_counts.size(),
                                             std::vector<double>(at.size(), 0.0));
    std::vector<std::vector<double>> orbitals(columns, std::vector<double>(at.size(), 0.0));
    if (d.ions() > 0) {
        for (std::size_t c : channels) {
            const Projections& p = d.partial[c];
            const std::size_t width = p.n3;
            std::vector<double> row(p.row());   // one ion's densities: grid points x columns
            std::size_t s = 0, in_species = 0;  // the species of `ion`, and ions of it before
            for (std::size_t ion = 0; ion < p.n0; ++ion) {
                // Ions are assigned to species by their order in the file. It is a loop because a
                // species may have no ions: with counts 2, 0, 1 the third ion finds species 0
                // full, steps over species 1 and lands in species 2. Ions beyond the sum of the
                // counts belong to no species but still enter the orbital sums below.
                while (s < species.size() &&
                       in_species == static_cast<std::size_t>(std::max(v.species_counts[s], 0))) {
                    ++s;
                    in_species = 0;
                }
                p.state(ion, row.data());
                if (s < species.size()) {
                    ++in_species;
                    for (std::size_t j = 0; j < at.size(); ++j)
                        for (std::size_t o = 0; o < width; ++o)
                            species[s][j] += row[at[j] * width + o];
                }
                for (std::size_t j = 0; j < at.size(); ++j)
                    for (std::size_t o = 0; o < width && o < columns; ++o)
                        orbitals[o][j] += row[at[j] * width + o];
            }
        }
        v.DOS.orbital_names = d.orbital_names;
    }
    // The grid is copied here before the next line moves it away; swapping the two would leave
    // this one empty.
    v.Energy_DOS = grid;
    v.DOS.energy_DOS = std::move(grid);
    v.DOS.totDOS_DOS = std::move(total);
    v.partial_DOS = std::move(species);
    v.orbital_DOS = std::move(orbitals);
}

std::shared_ptr<LoadResult> view_copy(const LoadResult& l) {
    static_assert(sizeof(void*) != 8 || sizeof(LoadResult) == 2496,
                  "a member added to LoadResult must be copied here too");
    auto v = std::make_shared<LoadResult>();
    LoadResult& r = *v;
    r.window = l.window;
    r.list_energy = l.list_energy;
    r.DOS = without_projections(l.DOS);
    r.Band = without_projections(l.Band);
    r.ticks = l.ticks;
    r.distance = l.distance;
    r.contrib = l.contrib;
    r.contrib_orbital = l.contrib_orbital;
    r.orbital_DOS = l.orbital_DOS;
    r.partial_DOS = l.partial_DOS;
    r.Energy_DOS = l.Energy_DOS;
    r.species = l.species;
    r.species_counts = l.species_counts;
    r.group_names = l.group_names;
    r.band_groups = l.band_groups;
    r.contrib_group = l.contrib_group;
    r.group_DOS = l.group_DOS;
    r.vbm = l.vbm;
    r.cbm = l.cbm;
    r.gap = l.gap;
    r.band_vbm = l.band_vbm;
    r.band_cbm = l.band_cbm;
    r.band_gap = l.band_gap;
    r.breaks = l.breaks;
    r.kpath_source = l.kpath_source;
    r.kpoints_band_file = l.kpoints_band_file;
    r.true_distance_axis = l.true_distance_axis;
    r.true_distance_problem = l.true_distance_problem;
    r.spins = l.spins;
    r.noncollinear = l.noncollinear;
    r.band_layout = l.band_layout;
    r.dos_layout = l.dos_layout;
    r.spin_edges = l.spin_edges;
    r.band_spin_edges = l.band_spin_edges;
    r.run_differences = l.run_differences;
    r.origin = l.origin;
    // The down channel is shared with the Load here, not copied; load_view puts a view of it in
    // its place.
    r.spin_down = l.spin_down;
    return v;
}

std::shared_ptr<const LoadResult> channel_view(const LoadResult& load, const ViewOptions& o) {
    auto v = view_copy(load);
    if (o.true_distance) {
        // For a k-path that does not come from POINTS.json this is the Load's own axis again, so
        // the option changes nothing there. Ticks, positions and breaks are replaced together, as
        // they describe one axis.
        BandAxis axis = band_axis(load, true);
        v->ticks = std::move(axis.ticks);
        v->distance = std::move(axis.distance);
        v->Band.kpts = std::move(axis.positions);
        v->breaks = std::move(axis.breaks);
    }
    if (o.dos_mode == DosMode::vasp) {
        if (!o.groups.empty())
            throw Error(
                "projection groups are drawn with the histogram or smeared DOS, not VASP's own");
        vasp_dos_view(load, *v);
        return v;
    }
    if (o.dos_mode == DosMode::smeared) require_dos_sigma(o.sigma);
    // The copied histograms already are the answer when nothing is smeared and no group is asked
    // for.
    if (o.dos_mode != DosMode::smeared && o.groups.empty()) return v;
    const double minE = load.window.lo;
    const double maxE = load.window.hi;
    const double Eres = load.window.step;
    const Energy& dos = load.DOS;
    // One curve for one column of `values`, by the chosen mode. The view keeps the Load's energy
    // grid, so both ways must use the Load's window and step for the values to line up with it.
    auto curve = [&](const Array3& values, std::size_t column) {
        return o.dos_mode == DosMode::smeared
                   ? smeared_partial_DOS(dos, values, column, minE, maxE, Eres, o.sigma).values
                   : sum_partial_DOS(dos, values, column, minE, maxE, Eres).values;
    };
    if (o.dos_mode == DosMode::smeared) {
        v->DOS.totDOS_DOS = smeared_partial_DOS(dos, dos.totDOS, minE, maxE, Eres, o.sigma).values;
        for (std::size_t s = 0; s < v->partial_DOS.size(); ++s)
            v->partial_DOS[s] = curve(dos.DOS_element_new, s);
        for (std::size_t c = 0; c < v->orbital_DOS.size(); ++c)
            v->orbital_DOS[c] = curve(dos.DOS_orbitals, c);
    }
    // Groups read the full projections of both records, which are there only if the Load was made
    // with LoadOptions::projections. Band weights come from the band record and curves from the
    // DOS record, both in the order of `o.groups`.
    if (!o.groups.empty()) {
        v->group_names.clear();
        for (const ProjectionGroup& g : o.groups) v->group_names.push_back(g.name);
        v->band_groups = group_projections(load.Band, o.groups);
        v->contrib_group = get_contribution(v->band_groups);
        const Array3 dos_groups = group_projections(dos, o.groups);
        v->group_DOS.clear();
        for (std::size_t g = 0; g < o.groups.size(); ++g)
            v->group_DOS.push_back(curve(dos_groups, g));
    }
    return v;
}

}  // namespace

std::shared_ptr<const LoadResult> load_view(std::shared_ptr<const LoadResult> load,
                                            const ViewOptions& options) {
    if (options == ViewOptions{}) return load;
    auto up = channel_view(*load, options);
    if (load->spin_down) {
        // Casting const away is sound here: channel_view created the object as non-const, and
        // nothing else holds it yet.
        auto with_down = std::const_pointer_cast<LoadResult>(up);
        with_down->spin_down = channel_view(*load->spin_down, options);
    }
    return up;
}

// The result is never empty, and spin up comes before spin down. Asking for both on a run of one
// channel gives that channel alone, while asking for down is refused.
std::vector<std::shared_ptr<const LoadResult>> spin_channels(
    const std::shared_ptr<const LoadResult>& load, SpinChoice spin) {
    if (spin == SpinChoice::down) {
        if (!load->spin_down)
            throw Error(
                "this calculation has one spin channel; there is no spin down to show (choose "
                "both or up)");
        return {load->spin_down};
    }
    if (spin == SpinChoice::both && load->spin_down) return {load, load->spin_down};
    return {load};
}

}  // namespace orvalis
