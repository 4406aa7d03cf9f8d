#include "analysis/load_view.hpp"

#include "analysis/projection_weights.hpp"
#include "common/error.hpp"
#include "common/number_parse.hpp"

namespace orvalis {

namespace {

std::shared_ptr<const LoadResult> channel_view(const LoadResult& load, const ViewOptions& o) {
    auto v = std::make_shared<LoadResult>(load);
    if (o.true_distance) {
        BandAxis axis = band_axis(load, true);
        v->ticks = std::move(axis.ticks);
        v->distance = std::move(axis.distance);
        v->Band.kpts = std::move(axis.positions);
        v->breaks = std::move(axis.breaks);
    }
    if (o.dos_mode == DosMode::smeared) require_dos_sigma(o.sigma);
    if (o.dos_mode != DosMode::smeared && o.groups.empty()) return v;
    const double minE = require_real(load.list_energy[0], "min. Energy / eV");
    const double maxE = require_real(load.list_energy[1], "max. Energy / eV");
    const double Eres = require_real(load.list_energy[2], "Energy resolution / eV");
    const Energy& dos = load.DOS;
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
        auto with_down = std::const_pointer_cast<LoadResult>(up);
        with_down->spin_down = channel_view(*load->spin_down, options);
    }
    return up;
}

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
