#pragma once
// The Load of a calculation folder: both PROCAR files read into Energy records, energies put
// relative to the valence-band maximum of the DOS run, the k-axis from KPOINTS and POINTS.json,
// ions summed per species, every DOS histogram and both sets of projection weights.
#include <array>
#include <string>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct LoadResult {
    std::array<std::string, 3> list_energy;  // min. Energy, max. Energy, resolution texts
    Energy DOS;                      // energies relative to the VBM; energy_DOS / totDOS_DOS filled
    Energy Band;                     // energies relative to the VBM; kpts are k-axis positions 0..1
    std::vector<std::string> ticks;  // "$\Gamma$", "X", "M$\mid$ R", ...
    std::vector<double> distance;    // tick positions 0..1
    Array3 contrib;                  // Band: Nb x Nk x S projection weights per species
    Array3 contrib_orbital;          // Band: Nb x Nk x No per orbital column
    std::vector<std::vector<double>> orbital_DOS;  // per orbital column of the DOS record
    std::vector<std::vector<double>> partial_DOS;  // per species
    std::vector<double> Energy_DOS;                // energy grid (bin centres)
    std::vector<std::string> species;              // species names used for this Load
    std::vector<int> species_counts;               // CONTCAR line 7
    // Band edges in eV before the shift: of the DOS record (the zero of the figure) and of
    // the band record by the same rule.
    double vbm = 0, cbm = 0, gap = 0, band_vbm = 0, band_cbm = 0, band_gap = 0;
};

// Runs the whole Load on `folder` (which holds CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS and
// POINTS.json). `species` are the names read from CONTCAR line 6 at Open File. The three
// texts are the energy entries as typed. Throws orvalis::Error naming file, line and problem;
// nothing is returned half-done.
LoadResult load_electronic_properties(const std::string& folder,
                                      const std::vector<std::string>& species,
                                      const std::string& min_energy, const std::string& max_energy,
                                      const std::string& energy_resolution);

}  // namespace orvalis
