#include "analysis/load_pipeline.hpp"

#include <future>

#include "analysis/band_edge.hpp"
#include "analysis/contcar.hpp"
#include "analysis/dos_histogram.hpp"
#include "analysis/element_dos.hpp"
#include "analysis/kaxis.hpp"
#include "analysis/procar_reader.hpp"
#include "analysis/projection_weights.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "common/paths.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace {

void shift(Energy& e, double by) {
    for (double& v : e.energy.data) v -= by;
}

}  // namespace

LoadResult load_electronic_properties(const std::string& folder,
                                      const std::vector<std::string>& species,
                                      const std::string& min_energy, const std::string& max_energy,
                                      const std::string& energy_resolution) {
    LoadResult r;
    r.list_energy = {min_energy, max_energy, energy_resolution};
    // The energy window first: a typing slip is reported before the files are read.
    const double minE = require_real(min_energy, "min. Energy / eV");
    const double maxE = require_real(max_energy, "max. Energy / eV");
    const double Eres = require_real(energy_resolution, "Energy resolution / eV");
    if (!(Eres > 0))
        throw Error("Energy resolution / eV: " + energy_resolution + " must be greater than 0");
    if (dos_bin_count(minE, maxE, Eres) < 1)
        throw Error("the energy window from " + min_energy + " to " + max_energy +
                    " eV in steps of " + energy_resolution +
                    " eV gives no DOS bins; max. Energy must exceed min. Energy by at least "
                    "the resolution");

    // Both PROCAR files at once, one on a second thread.
    auto dos_future =
        std::async(std::launch::async, read_procar_file, join_path(folder, "PROCAR_DOS"));
    Energy band;
    std::exception_ptr band_error;
    try {
        band = std::move(read_procar_file(join_path(folder, "PROCAR_band")).channels[0]);
    } catch (...) {
        band_error = std::current_exception();
    }
    // The DOS file's error first, as it is the first file read.
    r.DOS = std::move(dos_future.get().channels[0]);
    if (band_error) std::rethrow_exception(band_error);
    r.Band = std::move(band);

    const BandGap dos_edge = get_band_gap(r.DOS);
    const BandGap band_edge = get_band_gap(r.Band);
    r.vbm = dos_edge.vbm;
    r.cbm = dos_edge.cbm;
    r.gap = dos_edge.gap;
    r.band_vbm = band_edge.vbm;
    r.band_cbm = band_edge.cbm;
    r.band_gap = band_edge.gap;
    shift(r.Band, dos_edge.vbm);
    shift(r.DOS, dos_edge.vbm);

    const std::string points_path = join_path(folder, "POINTS.json");
    const std::string kpoints_path = join_path(folder, "KPOINTS");
    const auto counts = read_points_json(points_path);
    const std::string kpoints_text = read_text_file(kpoints_path);
    KAxis axis = get_distance(r.Band, counts, split_lines(kpoints_text), kpoints_path, points_path);
    r.ticks = std::move(axis.ticks);
    r.distance = std::move(axis.distance);

    const std::string contcar_path = join_path(folder, "CONTCAR");
    r.species_counts = read_species_counts(contcar_path);
    if (r.species_counts.size() != species.size())
        throw Error(contcar_path, 7,
                    "the number of ion counts is " + std::to_string(r.species_counts.size()) +
                        ", but line 6 names " + std::to_string(species.size()) + " species");
    r.species = species;
    element_DOS(r.Band, r.species_counts, contcar_path);
    element_DOS(r.DOS, r.species_counts, contcar_path);

    DosHistogram total = sum_partial_DOS(r.DOS, r.DOS.totDOS, minE, maxE, Eres);
    r.DOS.energy_DOS = total.grid;
    r.DOS.totDOS_DOS = std::move(total.values);
    r.Energy_DOS = std::move(total.grid);

    r.contrib = get_contribution(r.Band.DOS_element_new);
    r.contrib_orbital = get_contribution(r.Band.DOS_orbitals);

    for (std::size_t o = 0; o < r.DOS.no(); ++o)
        r.orbital_DOS.push_back(
            sum_partial_DOS(r.DOS, r.DOS.DOS_orbitals, o, minE, maxE, Eres).values);
    for (std::size_t s = 0; s < r.species_counts.size(); ++s)
        r.partial_DOS.push_back(
            sum_partial_DOS(r.DOS, r.DOS.DOS_element_new, s, minE, maxE, Eres).values);
    return r;
}

}  // namespace orvalis
