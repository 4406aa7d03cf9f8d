/*
 * Decides which VASP output files of a folder to use and reads them into a common form.
 * find_sources picks the file names, read_run reads the band and DOS runs from them, and
 * load_structure takes both results together with the same FolderSources, since the structure may
 * come out of a vasprun.xml already read. vasp_kaxis and folder_efermi then look for the k-path
 * and the Fermi energy, going from the preferred file to the fallbacks. The order of the names in
 * each search is the order of preference, so changing it changes which data a folder yields.
 */
#include "analysis/vasp_folder.hpp"

#include <cmath>
#include <filesystem>
#include <numeric>

#include "analysis/doscar_reader.hpp"
#include "analysis/eigenval_reader.hpp"
#include "analysis/kpoints_file.hpp"
#include "analysis/outcar_reader.hpp"
#include "analysis/structure_listing.hpp"
#include "common/error.hpp"
#include "common/input_stream.hpp"
#include "common/number_parse.hpp"
#include "common/paths.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace {

// The first of `names` present in `folder`, or "".
std::string first_of(const std::string& folder, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (folder_has(folder, name)) return name;
    return {};
}

// An empty folder name means the current directory and is shown as "." in messages. The result may
// refer to the argument, so it must not outlive it.
const std::string& shown(const std::string& folder) {
    static const std::string here = ".";
    return folder.empty() ? here : folder;
}

// EIGENVAL before VASP 5.4 gives no occupations: the states at or below the Fermi energy are
// occupied when a file of the folder gives it, else the lowest NELECT / 2 bands (each holding
// two electrons, or one in each channel of a spin-polarised run).
void fill_occupations(Eigenval& e, const std::optional<double>& efermi) {
    const double per_band = 2.0;
    // Rounds up, so 7 electrons fill 4 bands. The small subtraction absorbs noise in the electron
    // count: 8.0000000001 electrons still give 4 bands, not 5.
    const auto filled = static_cast<std::size_t>(std::ceil(e.electrons / per_band - 1e-9));
    for (Energy& c : e.channels)
        for (std::size_t b = 0; b < c.nb(); ++b)
            for (std::size_t k = 0; k < c.nk(); ++k)
                c.occ(b, k) =
                    efermi ? (c.energy(b, k) <= *efermi ? 1.0 : 0.0) : (b < filled ? 1.0 : 0.0);
}

// A file or line that is too short gives nullopt, so the caller can try another file; a fourth
// word that is not a finite number throws instead.
std::optional<double> doscar_efermi(const std::string& path) {
    // Line 6 of DOSCAR: EMAX EMIN NEDOS EFERMI weight.
    InputStream in(path);
    std::string head;
    char buf[4096];
    int lines = 0;
    // Reads in blocks and stops at the sixth line end, so the densities that follow in a long
    // DOSCAR are not read through.
    for (std::size_t n; lines < 6 && (n = in.read(buf, sizeof buf)) > 0;) {
        for (std::size_t i = 0; i < n && lines < 6; ++i) {
            head += buf[i];
            if (buf[i] == '\n') ++lines;
        }
    }
    const auto all = split_lines(head);
    if (all.size() < 6) return std::nullopt;
    const auto words = split_tokens(all[5]);
    if (words.size() < 4) return std::nullopt;
    if (const auto v = parse_real(words[3]); v && std::isfinite(*v)) return *v;
    throw Error(
        path, 6,
        "expected the Fermi energy as the fourth number, found \"" + std::string(words[3]) + "\"");
}

}  // namespace

bool folder_has(const std::string& folder, const std::string& name) {
    // symlink_status does not follow links, so a dangling link counts as present and is not
    // silently passed over for the next name. With the error code it does not throw, and only a
    // definite "not found" counts as absent.
    std::error_code ec;
    return std::filesystem::symlink_status(join_path(folder, name), ec).type() !=
           std::filesystem::file_type::not_found;
}

bool own_layout(const std::string& folder) {
    return folder_has(folder, "PROCAR_band") && folder_has(folder, "PROCAR_DOS");
}

FolderSources find_sources(const std::string& band_folder, const std::string& dos_folder) {
    const std::string& dos_at = dos_folder.empty() ? band_folder : dos_folder;
    FolderSources s;
    // A folder with both vasprun.xml and PROCAR is read from vasprun.xml; EIGENVAL comes last
    // because it holds plain bands without projections.
    s.band = first_of(band_folder, {"PROCAR_band", "vasprun.xml", "vasprun.xml.gz", "PROCAR",
                                    "PROCAR.gz", "EIGENVAL", "EIGENVAL.gz"});
    s.dos =
        first_of(dos_at, {"PROCAR_DOS", "vasprun.xml", "vasprun.xml.gz", "PROCAR", "PROCAR.gz"});
    // DOSCAR counts as a DOS source only together with EIGENVAL, because read_run takes the
    // energies from the one and the densities from the other. With DOSCAR alone `dos` stays empty.
    if (s.dos.empty() && !first_of(dos_at, {"DOSCAR", "DOSCAR.gz"}).empty() &&
        !first_of(dos_at, {"EIGENVAL", "EIGENVAL.gz"}).empty())
        s.dos = doscar_eigenval_source;
    // The band folder is searched completely before the DOS folder: its POSCAR wins over a CONTCAR
    // of the DOS run.
    for (const std::string* folder : {&band_folder, &dos_at}) {
        s.structure = first_of(*folder, {"CONTCAR", "POSCAR"});
        if (!s.structure.empty()) {
            s.structure_folder = *folder;
            return s;
        }
    }
    // Only a vasprun.xml chosen as a source above qualifies, because load_structure takes the
    // structure from the run that was read and does not open the file again. The prefix test
    // accepts the gzipped name too.
    for (const auto& [source, folder] : {std::pair{s.band, band_folder}, std::pair{s.dos, dos_at}})
        if (source.rfind("vasprun.xml", 0) == 0) {
            s.structure = source;
            s.structure_folder = folder;
            return s;
        }
    return s;
}

// `source` is a name chosen by find_sources. The branches test for the DOSCAR and EIGENVAL pair,
// vasprun.xml and EIGENVAL; whatever is left is read as a PROCAR.
RunRead read_run(const std::string& folder, const std::string& source, bool projections) {
    RunRead r;
    r.source = source;
    if (source == doscar_eigenval_source) {
        const std::string doscar = first_of(folder, {"DOSCAR", "DOSCAR.gz"});
        const std::string eigenval = first_of(folder, {"EIGENVAL", "EIGENVAL.gz"});
        Eigenval e = read_eigenval(join_path(folder, eigenval));
        r.doscar = read_doscar(join_path(folder, doscar));
        // The Fermi energy of the DOSCAR just read decides the occupations, so DOSCAR has to be
        // read before this step.
        if (!e.occupations) fill_occupations(e, r.doscar->efermi);
        r.procar.channels = std::move(e.channels);
        r.procar.layout = "EIGENVAL (plain bands), DOSCAR";
        return r;
    }
    const std::string path = join_path(folder, source);
    if (source.rfind("vasprun.xml", 0) == 0) {
        VasprunOptions options;
        options.projections = projections;
        Vasprun v = read_vasprun(path, options);
        r.procar.channels = std::move(v.channels);
        r.procar.noncollinear = v.noncollinear;
        r.procar.layout = "vasprun.xml" + std::string(v.projected ? "" : " without projections") +
                          (v.version.empty() ? "" : " (VASP " + v.version + ")");
        // The bands now belong to `procar`; the Vasprun kept in the result has no channels, so
        // users must take them from `procar.channels`.
        v.channels.clear();
        r.vasprun = std::move(v);
    } else if (source.rfind("EIGENVAL", 0) == 0) {
        Eigenval e = read_eigenval(path);
        if (!e.occupations) {
            // OUTCAR is opened only when EIGENVAL lacks occupations; without it `efermi` stays
            // empty and the electron count decides.
            std::optional<double> efermi;
            if (const std::string out = first_of(folder, {"OUTCAR", "OUTCAR.gz"}); !out.empty())
                efermi = read_outcar_efermi(join_path(folder, out));
            fill_occupations(e, efermi);
        }
        r.procar.channels = std::move(e.channels);
        r.procar.layout = "EIGENVAL (plain bands)";
    } else {
        // PROCAR, plain or gzipped.
        ProcarSplit split;
        split.projections = projections;
        r.procar = read_procar_file(path, split);
    }
    return r;
}

Structure load_structure(const FolderSources& sources, const std::string& band_folder,
                         const RunRead& band, const RunRead& dos, std::vector<std::string>& notes) {
    if (sources.structure.empty())
        throw Error(shown(band_folder), 0,
                    "holds no structure: expected CONTCAR, POSCAR or vasprun.xml");
    if (sources.structure.rfind("vasprun.xml", 0) == 0) {
        // find_sources names vasprun.xml here only when the band or the DOS source is one, so if
        // the band run has none the DOS run must. This holds only when both runs were read from
        // these same `sources`.
        const RunRead& from = band.vasprun ? band : dos;
        Structure s = from.vasprun->structure;
        s.species = from.vasprun->species;
        s.counts = from.vasprun->counts;
        return s;
    }
    const std::string& folder = sources.structure_folder;
    Structure s = read_structure(join_path(folder, sources.structure));
    if (s.species_named) return s;
    // A VASP 4 file names no species: those of the run's vasprun.xml, else of OUTCAR.
    std::vector<std::string> names;
    // The counts must agree one by one: names for counts 2, 4 are not taken for a file with 4, 2,
    // where they would label the wrong ions.
    for (const RunRead* run : {&band, &dos})
        if (names.empty() && run->vasprun && run->vasprun->counts == s.counts)
            names = run->vasprun->species;
    // A vasprun.xml beside the structure file may not have been the source of either run, so it is
    // tried here, under the same test of the counts.
    if (names.empty())
        if (const std::string v = first_of(folder, {"vasprun.xml", "vasprun.xml.gz"}); !v.empty()) {
            VasprunAtoms atoms = read_vasprun_atoms(join_path(folder, v));
            if (atoms.counts == s.counts) names = atoms.species;
        }
    if (names.empty())
        if (const std::string o = first_of(folder, {"OUTCAR", "OUTCAR.gz"}); !o.empty()) {
            Outcar out = read_outcar(join_path(folder, o));
            if (out.species.size() == s.counts.size()) names = out.species;
        }
    // `species_named` stays false even when names are found, as it describes the structure file
    // itself.
    if (!names.empty()) {
        // Element symbols taken from the comment line do not start with "X1", so they are kept
        // without a note.
        s.species = names;
    } else if (!s.species.empty() && s.species.front() == "X1") {
        notes.push_back("species: " + sources.structure +
                        " names none, and no vasprun.xml or OUTCAR does; they are called X1, X2, "
                        "... in their order");
    }
    return s;
}

namespace {

// Names the high-symmetry points of the lattice of a structure, found once when first asked;
// "" for every point when its symmetry cannot be found.
class PointNames {
  public:
    // Keeps a reference, so the structure must outlive this object.
    explicit PointNames(const Structure& s) : structure_(s) {}
    std::string operator()(const Vec3& k) {
        if (!tried_) {
            // Set before the search, so that a search that fails is not repeated for every further
            // point.
            tried_ = true;
            try {
                names_.emplace(high_symmetry_names(structure_));
            } catch (const std::exception&) {
                names_.reset();
            }
        }
        return names_ ? names_->label(k) : std::string();
    }

  private:
    const Structure& structure_;
    bool tried_ = false;
    std::optional<HighSymmetryNames> names_;
};

// A band run without a path: its k-points in file order, evenly spaced from 0 to 1; of a
// hybrid-functional run (weighted k-points of the mesh, then k-points of weight 0) only those of
// weight 0.
KAxis one_segment(const Energy& band) {
    KAxis axis;
    std::vector<std::size_t> zero;
    for (std::size_t k = 0; k < band.weight.size(); ++k)
        if (band.weight[k] == 0.0) zero.push_back(k);
    // Weights that are all zero do not mark a hybrid run, so all k-points are kept then. With 20
    // weighted points followed by 50 of weight 0, the axis holds indices 20 to 69.
    if (!zero.empty() && zero.size() < band.nk()) {
        axis.kpoints = std::move(zero);
    } else {
        axis.kpoints.resize(band.nk());
        std::iota(axis.kpoints.begin(), axis.kpoints.end(), std::size_t{0});
    }
    const std::size_t n = axis.kpoints.size();
    axis.ticks = {"", ""};
    axis.distance = {0.0, 1.0};
    // Five points lie at 0, 0.25, 0.5, 0.75 and 1; a single one is put at 0, which avoids dividing
    // by zero.
    for (std::size_t k = 0; k < n; ++k)
        axis.positions.push_back(n > 1 ? static_cast<double>(k) / static_cast<double>(n - 1) : 0.0);
    axis.source = KpathSource::none;
    return axis;
}

}  // namespace

// Tries POINTS.json with its KPOINTS, then a KPOINTS that describes a path, then the line-mode
// k-points passed in `kpoints`, which may be null, and last the axis without a path. `spacing`
// matters only for POINTS.json.
KAxis vasp_kaxis(const std::string& folder, const Energy& band, const Structure& structure,
                 const VaspKpoints* kpoints, KaxisSpacing spacing) {
    const std::string kpoints_path = join_path(folder, "KPOINTS");
    if (folder_has(folder, "POINTS.json")) {
        const std::string points_path = join_path(folder, "POINTS.json");
        const auto counts = read_points_json(points_path);
        const std::string text = read_text_file(kpoints_path);
        const auto lines = split_lines(text);
        if (spacing == KaxisSpacing::distance)
            return kaxis_from_points_json(counts, lines, band, kpoints_path, points_path,
                                          structure.lattice);
        return kaxis_from_points_json(counts, lines, band, kpoints_path, points_path);
    }
    // Costs nothing yet: the symmetry search runs only when a point without a label is met.
    PointNames names(structure);
    if (folder_has(folder, "KPOINTS")) {
        const std::string text = read_text_file(kpoints_path);
        const KpointsKind kind = classify_kpoints(text);
        if (kind == KpointsKind::line_mode || kind == KpointsKind::labelled_list) {
            KpointsFile kp = parse_kpoints(text, kpoints_path);
            // The names are looked up by fractional coordinates, so Cartesian points keep whatever
            // labels the file gives.
            if (!kp.cartesian && !kp.points.empty()) {
                // Line mode: every point is an end; a list: its first and last point.
                auto fill = [&](KpointLine& p) {
                    // A label written in the file wins over the one found by symmetry.
                    if (p.label.empty()) p.label = names(p.k);
                };
                if (kp.mode == KpointsMode::line_mode) {
                    for (KpointLine& p : kp.points) fill(p);
                } else {
                    fill(kp.points.front());
                    fill(kp.points.back());
                }
            }
            return kaxis_from_kpoints(kp, band, structure.lattice);
        }
    }
    if (kpoints && kpoints->line_mode()) {
        const auto segments = kpoints->line_segments();
        if (!segments.empty()) {
            // Builds the KpointsFile that a line-mode KPOINTS would have given, its points laid
            // out segment after segment, so that the same function makes the axis.
            KpointsFile kp;
            kp.path = band.file;
            kp.mode = KpointsMode::line_mode;
            kp.count = kpoints->divisions;
            for (const auto& seg : segments)
                for (const Vec3& k : seg) {
                    KpointLine p;
                    p.k = k;
                    p.label = names(k);
                    kp.points.push_back(std::move(p));
                }
            KAxis axis = kaxis_from_kpoints(kp, band, structure.lattice);
            // Records that the path came from the run's own k-points and not from a KPOINTS file.
            axis.source = KpathSource::vasprun;
            return axis;
        }
    }
    return one_segment(band);
}

std::optional<double> folder_efermi(const std::string& folder, const RunRead& read) {
    if (read.vasprun) {
        // A vasprun.xml already read is not opened again: if it gives no Fermi energy, the search
        // goes on with DOSCAR.
        if (read.vasprun->efermi) return read.vasprun->efermi;
    } else if (const std::string v = first_of(folder, {"vasprun.xml", "vasprun.xml.gz"});
               !v.empty()) {
        VasprunOptions options;
        // Only the Fermi energy is wanted, so the density of states is left out of this reading.
        options.dos = false;
        if (auto e = read_vasprun(join_path(folder, v), options).efermi) return e;
    }
    if (read.doscar && read.doscar->efermi) return read.doscar->efermi;
    if (const std::string d = first_of(folder, {"DOSCAR", "DOSCAR.gz"}); !d.empty())
        if (auto e = doscar_efermi(join_path(folder, d))) return e;
    // The last file to try, so its answer is returned even when it is empty.
    if (const std::string o = first_of(folder, {"OUTCAR", "OUTCAR.gz"}); !o.empty())
        return read_outcar_efermi(join_path(folder, o));
    return std::nullopt;
}

}  // namespace orvalis
