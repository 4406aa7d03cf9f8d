#pragma once
// Small Load results built by hand, so each drawn value can be traced to the number it came
// from: the three-segment path Gamma-X, X-M, R-X (counts 3, 3, 4), two bands, and a DOS grid of
// five energies from -2 to 2 eV.
#include <memory>
#include <string>
#include <vector>

#include "analysis/load_pipeline.hpp"
#include "bandplot/band_plot.hpp"
#include "figure/axes.hpp"

namespace orvalis::test {

struct LoadShape {
    std::vector<std::string> species{"Ga", "As"};
    std::vector<std::string> orbitals{"s", "p", "d"};
};

inline LoadResult small_load(const LoadShape& shape = {}) {
    const std::size_t nk = 10, nb = 2, ns = shape.species.size(), no = shape.orbitals.size();
    LoadResult r;
    r.window = {-5, 5, 0.05};
    r.list_energy = {"-5", "5", "0.05"};
    r.species = shape.species;
    r.ticks = {"$\\Gamma$", "X", "M$\\mid$ R", "X"};
    r.distance = {0, 0.3, 0.6, 1};

    Energy& band = r.Band;
    band.file = "PROCAR_band";
    for (std::size_t k = 0; k < nk; ++k) band.kpts.push_back((k + 1) / 10.0);
    band.energy = Array2(nb, nk);
    for (std::size_t k = 0; k < nk; ++k) {
        band.energy(0, k) = -1.25 + 0.05 * k;
        band.energy(1, k) = 0.5 + 0.1 * k;
    }
    band.DOS_orbitals = Array3(nb, nk, no);
    band.DOS_element_new = Array3(nb, nk, ns);
    band.orbital_names = shape.orbitals;
    // Band 0 lies on the first species / column, band 1 on the last.
    r.contrib = Array3(nb, nk, ns);
    r.contrib_orbital = Array3(nb, nk, no);
    for (std::size_t k = 0; k < nk; ++k) {
        if (ns) r.contrib(0, k, 0) = 1, r.contrib(1, k, ns - 1) = 1;
        if (no) r.contrib_orbital(0, k, 0) = 1, r.contrib_orbital(1, k, no - 1) = 1;
    }

    Energy& dos = r.DOS;
    dos.file = "PROCAR_DOS";
    dos.orbital_names = shape.orbitals;
    dos.energy_DOS = {-2, -1, 0, 1, 2};
    dos.totDOS_DOS = {0, 1.2, 0, 0.5, 0};
    r.Energy_DOS = dos.energy_DOS;
    for (std::size_t s = 0; s < ns; ++s)
        r.partial_DOS.push_back({0, 0.1 * (s + 1), 0, 0.05 * (s + 1), 0});
    for (std::size_t o = 0; o < no; ++o) r.orbital_DOS.push_back({0, 0.2 * (o + 1), 0, 0.1, 0});
    return r;
}

// A spin-polarised Load: spin up is small_load(); spin down has its bands 0.25 eV higher and
// its own DOS (total 1.5 at 1 eV), on the same k-axis and grid.
inline LoadResult spin_load(const LoadShape& shape = {}) {
    LoadResult up = small_load(shape);
    auto down = std::make_shared<LoadResult>(small_load(shape));
    for (double& e : down->Band.energy.data) e += 0.25;
    down->DOS.totDOS_DOS = {0, 0.4, 0, 1.5, 0};
    for (std::size_t s = 0; s < down->partial_DOS.size(); ++s)
        down->partial_DOS[s] = {0, 0.02 * (s + 1), 0, 0.3 * (s + 1), 0};
    up.spins = down->spins = 2;
    up.spin_down = std::move(down);
    return up;
}

// The plot choices of the main window: the DOS radio button (1 total, 2 per species, 3 per
// orbital column) and the two colourings of the bands.
// `dos_choice` as the main window's radio buttons number it (1 total, 2 species, 3 orbital).
inline BandPlotOptions options(int dos_choice = 1, bool elemental = false, bool orbital = false) {
    BandPlotOptions o;
    o.dos_choice = static_cast<DosChoice>(dos_choice);
    o.elemental_on_bands = elemental;
    o.orbital_on_bands = orbital;
    return o;
}

// The artists of one kind on an axes, in drawing order.
template <class Kind>
std::vector<const Kind*> artists_of(const figure::Axes& ax, figure::ArtistKind kind) {
    std::vector<const Kind*> out;
    for (const auto& a : ax.artists())
        if (a->kind == kind) out.push_back(static_cast<const Kind*>(a.get()));
    return out;
}
inline std::vector<const figure::Line*> lines_of(const figure::Axes& ax) {
    return artists_of<figure::Line>(ax, figure::ArtistKind::line);
}
inline std::vector<const figure::LineCollection*> collections_of(const figure::Axes& ax) {
    return artists_of<figure::LineCollection>(ax, figure::ArtistKind::line_collection);
}
inline std::vector<const figure::Text*> texts_of(const figure::Axes& ax) {
    return artists_of<figure::Text>(ax, figure::ArtistKind::text);
}

}  // namespace orvalis::test
