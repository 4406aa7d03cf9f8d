#include "analysis/load_pipeline.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/band_edge.hpp"
#include "analysis/contcar.hpp"
#include "analysis/dos_histogram.hpp"
#include "analysis/doscar_reader.hpp"
#include "analysis/element_dos.hpp"
#include "analysis/kaxis.hpp"
#include "analysis/procar_reader.hpp"
#include "analysis/projection_weights.hpp"
#include "analysis/vasp_folder.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "common/paths.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace {

// Every energy is drawn relative to the valence-band maximum and every gap is a difference of
// two energies. Energies near the largest double (1e308 eV) would turn these into infinities,
// which no figure, CSV file or JSON output can hold: such a file is refused, naming the energy.
void shift(Energy& e, double by) {
    for (double& v : e.energy.data) {
        const double relative = v - by;
        if (!std::isfinite(relative))
            throw Error(e.file, 0,
                        "holds the energy " + shortest_repr(v) +
                            " eV, too far from the valence-band maximum at " + shortest_repr(by) +
                            " eV to be put relative to it");
        v = relative;
    }
}

void require_finite_gap(const BandGap& g, const std::string& file) {
    if (!std::isfinite(g.gap))
        throw Error(file, 0,
                    "its band edges at " + shortest_repr(g.vbm) + " and " + shortest_repr(g.cbm) +
                        " eV lie too far apart for a band gap to be computed");
}

// The record with only the k-points `keep` (in that order): the drawn k-points of a
// hybrid-functional band run.
Energy keep_kpoints(const Energy& e, const std::vector<std::size_t>& keep) {
    Energy out;
    out.file = e.file;
    out.orbital_names = e.orbital_names;
    const std::size_t nb = e.nb(), n = keep.size();
    auto rows2 = [&](const Array2& a) {
        if (a.data.empty()) return Array2();
        Array2 r(nb, n);
        for (std::size_t b = 0; b < nb; ++b)
            for (std::size_t k = 0; k < n; ++k) r(b, k) = a(b, keep[k]);
        return r;
    };
    auto rows3 = [&](const Array3& a) {
        Array3 r(nb, n, a.n2);
        for (std::size_t b = 0; b < nb; ++b)
            for (std::size_t k = 0; k < n; ++k)
                for (std::size_t c = 0; c < a.n2; ++c) r(b, k, c) = a(b, keep[k], c);
        return r;
    };
    for (std::size_t k : keep) {
        out.kpts.push_back(e.kpts[k]);
        out.coord.push_back(e.coord[k]);
        out.weight.push_back(e.weight[k]);
    }
    out.energy = rows2(e.energy);
    out.occ = rows2(e.occ);
    out.totDOS = rows2(e.totDOS);
    out.mz_total = rows2(e.mz_total);
    out.DOS_elements = rows3(e.DOS_elements);
    out.DOS_orbitals = rows3(e.DOS_orbitals);
    if (!e.projections.empty()) out.projections = e.projections.kpoints(keep);
    return out;
}

// Both runs must describe the same structure: a folder whose files hold other numbers of ions
// would sum other atoms per species in each record (a run without projections, from EIGENVAL
// or a vasprun.xml without them, has no ions to compare). Everything else may differ between the
// band run and the DOS run, as each record is used for its own part of the result; what differs
// is returned, one text each. `bn` and `dn` name the runs' sources.
std::vector<std::string> compare_runs(const Procar& band, const Procar& dos, const std::string& bn,
                                      const std::string& dn) {
    const Energy& b = band.channels.front();
    const Energy& d = dos.channels.front();
    if (b.ni() != d.ni() && b.ni() != 0 && d.ni() != 0)
        throw Error(d.file, 0,
                    "has " + std::to_string(d.ni()) + " ions, but " + b.file + " has " +
                        std::to_string(b.ni()) + "; " + d.file + " and " + b.file +
                        " must come from the same calculation");
    std::vector<std::string> differences;
    if (b.orbital_names != d.orbital_names) {
        auto columns = [](const Energy& e) {
            std::string out = std::to_string(e.no()) + " (";
            for (std::size_t c = 0; c < e.orbital_names.size(); ++c)
                out += (c ? " " : "") + e.orbital_names[c];
            return out + ")";
        };
        differences.push_back("orbital columns: " + dn + " has " + columns(d) + ", " + bn + " " +
                              columns(b) + "; the orbital DOS follows " + dn +
                              ", the orbital colours of the bands " + bn);
    }
    const std::size_t bs = band.channels.size(), ds = dos.channels.size();
    if (ds == 2 && bs == 1)
        differences.push_back("spin channels: " + dn + " holds 2, " + bn +
                              " 1; the DOS is that of both channels together (their sum), and "
                              "its VBM over both is the zero of energy");
    else if (bs == 2 && ds == 1)
        differences.push_back("spin channels: " + bn + " holds 2, " + dn +
                              " 1; the bands of both channels are drawn together as one channel");
    if (band.noncollinear != dos.noncollinear)
        differences.push_back("non-collinear: " + (band.noncollinear ? bn : dn) +
                              " is a non-collinear run (its total blocks read), " +
                              (band.noncollinear ? dn : bn) + " is not");
    return differences;
}

// Some band holds both occupied and empty states (occupation above 0.01 at one k-point, not
// above it at another) in some channel: the run is a metal.
bool holds_metal_band(const std::vector<Energy>& channels) {
    for (const Energy& e : channels)
        for (std::size_t b = 0; b < e.nb(); ++b) {
            bool occupied = false, empty = false;
            for (std::size_t k = 0; k < e.nk(); ++k) (e.occ(b, k) > 0.01 ? occupied : empty) = true;
            if (occupied && empty) return true;
        }
    return false;
}

// The two spin channels of a run as one record: the bands of spin up, then those of spin down,
// on the k-points they share. Every histogram and band edge of it is that of both channels
// together. All arrays hold the band first, so the channels' numbers are joined end to end.
void join_channels(Procar& p) {
    if (p.channels.size() != 2) return;
    Energy& up = p.channels[0];
    Energy& down = p.channels[1];
    auto join2 = [](Array2& a, Array2& b) {
        if (a.data.empty()) return;
        a.data.insert(a.data.end(), b.data.begin(), b.data.end());
        a.n0 += b.n0;
    };
    auto join3 = [](Array3& a, Array3& b) {
        a.data.insert(a.data.end(), b.data.begin(), b.data.end());
        a.n0 += b.n0;
    };
    join2(up.energy, down.energy);
    join2(up.occ, down.occ);
    join2(up.totDOS, down.totDOS);
    join2(up.mz_total, down.mz_total);
    join3(up.DOS_elements, down.DOS_elements);
    join3(up.DOS_orbitals, down.DOS_orbitals);
    if (!up.projections.empty()) up.projections.append_bands(std::move(down.projections));
    p.channels.pop_back();
}

// Species sums, histograms and projection weights of one channel, into `r`.
void species_sums(Energy& e, const std::vector<int>& counts, const std::string& contcar_path) {
    // A record without projections has nothing to sum: no species holds any of its states.
    if (e.ni() == 0 && !counts.empty())
        e.DOS_element_new = Array3(e.nb(), e.nk(), counts.size());
    else
        element_DOS(e, counts, contcar_path);
}

void fill_channel(LoadResult& r, Energy dos, Energy band, const EnergyWindow& w,
                  const std::string& contcar_path) {
    species_sums(band, r.species_counts, contcar_path);
    species_sums(dos, r.species_counts, contcar_path);
    DosHistogram total = sum_partial_DOS(dos, dos.totDOS, w.lo, w.hi, w.step);
    dos.energy_DOS = total.grid;
    dos.totDOS_DOS = std::move(total.values);
    r.Energy_DOS = std::move(total.grid);
    r.contrib = get_contribution(band.DOS_element_new);
    r.contrib_orbital = get_contribution(band.DOS_orbitals);
    for (std::size_t o = 0; o < dos.no(); ++o)
        r.orbital_DOS.push_back(
            sum_partial_DOS(dos, dos.DOS_orbitals, o, w.lo, w.hi, w.step).values);
    for (std::size_t s = 0; s < r.species_counts.size(); ++s)
        r.partial_DOS.push_back(
            sum_partial_DOS(dos, dos.DOS_element_new, s, w.lo, w.hi, w.step).values);
    r.DOS = std::move(dos);
    r.Band = std::move(band);
}

BandAxis axis_of(const KAxis& a) { return {a.ticks, a.distance, a.positions, a.breaks}; }

}  // namespace

void require_energy_order(double lo, double hi) {
    if (!(lo < hi))
        throw Error("min. Energy / eV (" + shortest_entry_text(lo) +
                    ") must be below max. Energy / eV (" + shortest_entry_text(hi) + ")");
}

void require_energy_window(const EnergyWindow& w, const std::string& step_text) {
    // A reversed or empty window would give empty DOS files and an empty panel, reported as done.
    require_energy_order(w.lo, w.hi);
    if (!(w.step > 0))
        throw Error("Energy resolution / eV: " +
                    (step_text.empty() ? shortest_entry_text(w.step) : step_text) +
                    " must be greater than 0");
    dos_bin_count(w.lo, w.hi, w.step);  // refuses a window of too many bins
}

LoadResult load_electronic_properties(const std::string& folder,
                                      const std::vector<std::string>& species,
                                      const EnergyWindow& window,
                                      const std::function<void()>& between_steps,
                                      const LoadOptions& options) {
    auto step_done = [&] {
        if (between_steps) between_steps();
    };
    LoadResult r;
    // The energy window first: a slip is reported before the files are read. A window narrower
    // than one step gives empty histograms; the bands of the window are still drawn.
    require_energy_window(window);
    r.window = window;
    const EnergyWindow& w = window;

    if (options.zero != "vbm" && options.zero != "efermi")
        throw Error("zero of energy: \"" + options.zero + "\" is none of vbm or efermi");
    const std::string& dos_folder = options.dos_folder.empty() ? folder : options.dos_folder;
    // Orvalis' own layout: both PROCAR files; also a folder of PROCAR_band whose DOS run has
    // no other source, so that its missing PROCAR_DOS is named as before.
    const bool own = options.dos_folder.empty() &&
                     (own_layout(folder) ||
                      (folder_has(folder, "PROCAR_band") && find_sources(folder, "").dos.empty()));
    Procar dos, band;
    std::optional<RunRead> band_run, dos_run;
    Structure structure;
    if (own) {
        // Both PROCAR files at once, each split at its k-point blocks over the machine's cores;
        // the DOS file's error first, as it is the first file read.
        ProcarSplit split;
        split.projections = options.projections;
        std::vector<Procar> both = read_procar_files(
            {join_path(folder, "PROCAR_DOS"), join_path(folder, "PROCAR_band")}, split);
        dos = std::move(both[0]);
        band = std::move(both[1]);
    } else {
        const FolderSources sources = find_sources(folder, options.dos_folder);
        if (sources.band.empty())
            throw Error(folder.empty() ? "." : folder, 0,
                        "holds no band run: expected PROCAR_band, vasprun.xml(.gz), PROCAR(.gz) "
                        "or EIGENVAL");
        if (sources.dos.empty())
            throw Error(dos_folder.empty() ? "." : dos_folder, 0,
                        "holds no DOS run: expected PROCAR_DOS, vasprun.xml(.gz), PROCAR(.gz), "
                        "or DOSCAR with EIGENVAL");
        // The DOS run first, as Orvalis' own layout reads it first; one file that serves both
        // runs is read once.
        dos_run = read_run(dos_folder, sources.dos, options.projections);
        if (dos_folder == folder && sources.band == sources.dos) {
            band = dos_run->procar;
        } else {
            band_run = read_run(folder, sources.band, options.projections);
            band = std::move(band_run->procar);
        }
        dos = std::move(dos_run->procar);
        structure = load_structure(sources, folder, band_run ? *band_run : *dos_run, *dos_run,
                                   r.origin.notes);
        r.origin.band_source = sources.band;
        r.origin.dos_source = sources.dos;
        r.origin.structure_source = sources.structure;
    }
    r.run_differences = compare_runs(band, dos, r.origin.band_source, r.origin.dos_source);
    // A run of two channels beside a run of one: as one channel, so that the DOS panel and the
    // bands show the same thing (both channels together).
    if (band.channels.size() != dos.channels.size()) {
        join_channels(band);
        join_channels(dos);
    }
    r.spins = static_cast<int>(band.channels.size());
    r.noncollinear = band.noncollinear || dos.noncollinear;
    r.band_layout = band.layout;
    r.dos_layout = dos.layout;
    r.kpoints_band_file = band.channels.front().nk();

    step_done();

    // The k-axis, and the drawn k-points of a hybrid run.
    const VaspKpoints* listed = band_run
                                    ? (band_run->vasprun ? &band_run->vasprun->kpoints : nullptr)
                                : dos_run && dos_run->vasprun ? &dos_run->vasprun->kpoints
                                                              : nullptr;
    auto kaxis = [&](KaxisSpacing spacing) {
        return own ? read_kaxis(folder, band.channels.front(), spacing)
                   : vasp_kaxis(folder, band.channels.front(), structure, listed, spacing);
    };
    const KAxis axis = kaxis(KaxisSpacing::counts);
    r.ticks = axis.ticks;
    r.distance = axis.distance;
    r.breaks = axis.breaks;
    r.kpath_source = axis.source;
    if (axis.source == KpathSource::points_json) {
        try {
            r.true_distance_axis = axis_of(kaxis(KaxisSpacing::distance));
        } catch (const std::exception& e) {
            r.true_distance_problem = e.what();
        }
    }
    if (axis.kpoints.size() != band.channels.front().nk())
        for (Energy& e : band.channels) e = keep_kpoints(e, axis.kpoints);
    for (Energy& e : band.channels) e.kpts = axis.positions;

    step_done();

    // The zero of every energy: the valence-band maximum of the DOS run over all its channels.
    const BandGap dos_edge = get_band_gap(dos.channels);
    const BandGap band_edge = get_band_gap(band.channels);
    r.vbm = dos_edge.vbm;
    r.cbm = dos_edge.cbm;
    r.gap = dos_edge.gap;
    r.band_vbm = band_edge.vbm;
    r.band_cbm = band_edge.cbm;
    r.band_gap = band_edge.gap;
    for (std::size_t c = 0; c < dos.channels.size() && c < 2; ++c) {
        r.spin_edges[c] = get_band_gap(dos.channels[c]);
        r.band_spin_edges[c] = get_band_gap(band.channels[c]);
    }
    for (const BandGap& g : {dos_edge, r.spin_edges[0], r.spin_edges[1]})
        require_finite_gap(g, dos.channels.front().file);
    for (const BandGap& g : {band_edge, r.band_spin_edges[0], r.band_spin_edges[1]})
        require_finite_gap(g, band.channels.front().file);
    r.origin.metal = holds_metal_band(dos.channels);
    // The Fermi energy of the DOS run. Beside Orvalis' own files a faulty file that only could
    // give it does not stop a Load that does not need it.
    try {
        r.origin.efermi = folder_efermi(dos_folder, dos_run ? *dos_run : RunRead{});
    } catch (const std::exception& e) {
        if (!own || options.zero == "efermi") throw;
        r.origin.notes.push_back(std::string("Fermi energy: ") + e.what());
    }
    // VASP's own DOS of the DOS run, for the DOS mode that shows it.
    if (dos_run && dos_run->vasprun && dos_run->vasprun->dos)
        r.origin.vasp_dos = std::move(dos_run->vasprun->dos);
    else if (dos_run && dos_run->doscar)
        r.origin.vasp_dos = std::move(dos_run->doscar);
    else if (const std::string d = folder_has(dos_folder, "DOSCAR")      ? "DOSCAR"
                                   : folder_has(dos_folder, "DOSCAR.gz") ? "DOSCAR.gz"
                                                                         : "";
             !d.empty()) {
        try {
            r.origin.vasp_dos = read_doscar(join_path(dos_folder, d));
        } catch (const std::exception& e) {
            if (!own) throw;
            r.origin.notes.push_back(std::string("VASP's own DOS: ") + e.what());
        }
    }
    r.origin.zero = options.zero;
    r.origin.zero_energy = dos_edge.vbm;
    if (options.zero == "efermi") {
        if (!r.origin.efermi)
            throw Error(dos_folder.empty() ? "." : dos_folder, 0,
                        "gives no Fermi energy (no vasprun.xml, DOSCAR or OUTCAR with one) for "
                        "the zero of energy");
        r.origin.zero_energy = *r.origin.efermi;
    }
    for (Energy& e : band.channels) shift(e, r.origin.zero_energy);
    for (Energy& e : dos.channels) shift(e, r.origin.zero_energy);

    std::string contcar_path;
    if (own) {
        contcar_path = join_path(folder, "CONTCAR");
        r.species_counts = read_species_counts(contcar_path);
        if (r.species_counts.size() != species.size())
            throw Error(contcar_path, 7,
                        "the number of ion counts is " + std::to_string(r.species_counts.size()) +
                            ", but line 6 names " + std::to_string(species.size()) + " species");
        r.species = species;
    } else {
        contcar_path = structure.file;
        r.species_counts = structure.counts;
        r.species = structure.species;
    }

    if (r.spins == 2) {
        // The down channel shares everything of the Load but its own records and curves.
        auto down = std::make_shared<LoadResult>(r);
        fill_channel(*down, std::move(dos.channels[1]), std::move(band.channels[1]), w,
                     contcar_path);
        r.spin_down = std::move(down);
        step_done();
    }
    fill_channel(r, std::move(dos.channels[0]), std::move(band.channels[0]), w, contcar_path);
    step_done();
    return r;
}

BandAxis band_axis(const LoadResult& load, bool true_distance) {
    if (!true_distance || load.kpath_source != KpathSource::points_json)
        return {load.ticks, load.distance, load.Band.kpts, load.breaks};
    if (!load.true_distance_axis)
        throw Error("the k-axis cannot be spaced by true distance: " + load.true_distance_problem);
    return *load.true_distance_axis;
}

}  // namespace orvalis
