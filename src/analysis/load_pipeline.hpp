#pragma once
// The Load of a calculation folder: both PROCAR files read into Energy records (one per spin
// channel), energies put relative to the valence-band maximum of the DOS run over all its
// channels, the k-axis from POINTS.json and KPOINTS (or from a KPOINTS written by another tool),
// ions summed per species, every DOS histogram and both sets of projection weights.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/band_edge.hpp"
#include "analysis/energy.hpp"
#include "analysis/kaxis.hpp"
#include "analysis/vasp_dos.hpp"

namespace orvalis {

// A k-axis of the band plot: tick labels and positions, one position per drawn k-point, and the
// places where a new run of the path starts.
struct BandAxis {
    std::vector<std::string> ticks;
    std::vector<double> distance;   // tick positions 0..1
    std::vector<double> positions;  // per drawn k-point, 0..1
    std::vector<std::size_t> breaks;
};

// Where a Load's data came from and which energy is its zero.
struct LoadOrigin {
    // The file names read: "PROCAR_band" / "PROCAR_DOS" for Orvalis' own layout; else
    // "vasprun.xml", "PROCAR", "EIGENVAL", "DOSCAR + EIGENVAL", ... (with ".gz" when so named).
    std::string band_source = "PROCAR_band";
    std::string dos_source = "PROCAR_DOS";
    std::string structure_source = "CONTCAR";
    // The Fermi energy of the DOS run (vasprun.xml, else line 6 of DOSCAR, else the last
    // "E-fermi" of OUTCAR), eV; none when no file of the run gives it.
    std::optional<double> efermi;
    // "vbm" or "efermi": the energy subtracted from every energy of the figure and the CSV files,
    // and its value in eV before the shift.
    std::string zero = "vbm";
    double zero_energy = 0;
    // Some band of the DOS run holds both occupied and empty states.
    bool metal = false;
    // What the Load had to make up or could not use, one sentence each (species named X1, X2...).
    std::vector<std::string> notes;
    // The DOS VASP computed itself for the DOS run: the <dos> of its vasprun.xml, else its
    // DOSCAR; energies as the files give them.
    std::optional<VaspDos> vasp_dos;
};

// The energy window of a Load, read from the entries: the DOS is binned from `lo` to `hi` (eV,
// relative to the zero of energy) in bins `step` wide.
struct EnergyWindow {
    double lo = -5;
    double hi = 5;
    double step = 0.05;
};

// Refuses a window whose lower end is not below its upper end, naming both entries: "min.
// Energy / eV (5) must be below max. Energy / eV (-5)".
void require_energy_order(double lo, double hi);

// Refuses a window that is empty or turned round (require_energy_order), of no step ("Energy
// resolution / eV: 0 must be greater than 0", with the step as typed in `step_text`, or as its
// shortest text when none is given) or of too many bins (dos_bin_count).
void require_energy_window(const EnergyWindow& w, const std::string& step_text = {});

// How a folder is loaded beyond its energy window.
struct LoadOptions {
    // The folder of the DOS run; "" for the band folder itself.
    std::string dos_folder;
    // "vbm" (the valence-band maximum of the DOS run) or "efermi" (its Fermi energy).
    std::string zero = "vbm";
    // The records keep their projections on every ion and orbital column, for projection groups.
    bool projections = false;
};

// What a Load finds for one spin channel (the only one of a run without spin polarisation, or
// spin up), with the facts of the whole Load. The spin-down channel of a spin-polarised run is
// a complete result of the same shape in `spin_down`, on the same zero of energy, k-axis,
// species and energy grid, so whatever draws or exports one channel serves either.
struct LoadResult {
    // The energy window the histograms were built for, and its three texts as typed (min.
    // Energy, max. Energy, resolution; set where the texts were read, empty in the spin-down
    // channel).
    EnergyWindow window;
    std::array<std::string, 3> list_energy;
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
    // The projection groups of a view (load_view with ViewOptions::groups), empty otherwise:
    // their names as written; per band, k-point and group the group's projection on the band
    // record and its projection weights; per group its DOS on the energy grid of the Load.
    std::vector<std::string> group_names;
    Array3 band_groups;    // Band: Nb x Nk x G
    Array3 contrib_group;  // Band: Nb x Nk x G
    std::vector<std::vector<double>> group_DOS;
    // Band edges in eV before the shift, over every spin channel together: of the DOS record
    // (its VBM is the zero of the figure) and of the band record by the same rule.
    double vbm = 0, cbm = 0, gap = 0, band_vbm = 0, band_cbm = 0, band_gap = 0;

    // Indices into Band.kpts where a new run of the path starts (after a jump such as X|M):
    // band lines are not joined across them.
    std::vector<std::size_t> breaks;
    KpathSource kpath_source = KpathSource::points_json;
    // The k-points of PROCAR_band; Band holds those drawn (the zero-weight ones of a
    // hybrid-functional run, all of them otherwise).
    std::size_t kpoints_band_file = 0;
    // For Orvalis' own files, whose axis is spaced by count, the same path spaced by its true
    // reciprocal distance from the lattice of CONTCAR; absent when that lattice cannot be read
    // (`true_distance_problem` says why). Files of other tools are spaced by distance already.
    std::optional<BandAxis> true_distance_axis;
    std::string true_distance_problem;

    // 1, or 2 when both PROCAR files hold the spin-down channel too. When only one of them
    // does, its two channels are loaded as one record (see run_differences) and spins is 1.
    int spins = 1;
    // The bands of a run hold the four blocks of a non-collinear run (of either file, see
    // run_differences); the first (total) one was read.
    bool noncollinear = false;
    // What differs between the two runs of the folder without making the result wrong, one text
    // each ("orbital columns: ...", "spin channels: ...", "non-collinear: ..."); empty when the
    // two files agree. The orbital DOS comes from PROCAR_DOS and the orbital colours of the bands
    // from PROCAR_band, each with its own columns; a run of two spin channels beside a run of
    // one is loaded as one channel, its two channels together.
    std::vector<std::string> run_differences;
    std::string band_layout, dos_layout;  // what the reader found ("LORBIT = 11", ...)
    // Each channel's own edges (spin up, spin down) when spins == 2.
    std::array<BandGap, 2> spin_edges{}, band_spin_edges{};
    LoadOrigin origin;
    // The spin-down channel; null for a run with one channel.
    std::shared_ptr<const LoadResult> spin_down;
};

// Runs the whole Load on `folder` (which holds CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS and, for
// Orvalis' own k-paths, POINTS.json), or on a folder as VASP leaves it (see vasp_folder.hpp for
// the files read; `species` is then unused, the structure file names them), with the DOS run of
// `options.dos_folder` when given. `species` are the names read from CONTCAR line 6 at Open
// File; `window` is the energy window read from the entries (energy_window_of), and is refused
// again here when it is empty, turned round or of too many bins. Throws orvalis::Error naming
// file, line and problem, also when the two PROCAR files cannot belong to one structure (other
// numbers of ions); nothing is returned half-done.
// `between_steps`, when given, runs after each step of the Load (the files read, the k-axis,
// each spin channel's histograms); whatever it throws ends the Load there, so a caller can stop
// a Load it no longer wants.
// `projections`: the records keep their full projections (Energy::projections), which the
// projection groups of a view are summed from; without it they are not read at all.
LoadResult load_electronic_properties(const std::string& folder,
                                      const std::vector<std::string>& species,
                                      const EnergyWindow& window,
                                      const std::function<void()>& between_steps = {},
                                      const LoadOptions& options = {});

// The k-axis the figure and the CSV files use: the Load's own (`true_distance` false), or its
// true-distance axis. Throws orvalis::Error saying why when that one cannot be had.
BandAxis band_axis(const LoadResult& load, bool true_distance);

}  // namespace orvalis
