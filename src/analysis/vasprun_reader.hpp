#pragma once
// Reading vasprun.xml (or vasprun.xml.gz), the file in which VASP writes everything a run found,
// as a stream of the blocks that matter: the k-points, the atoms, the final structure, the band
// energies with their occupations, the projections of every state on every ion and orbital
// column, and the density of states.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/energy.hpp"
#include "analysis/lattice.hpp"
#include "analysis/structure.hpp"
#include "analysis/vasp_dos.hpp"

namespace orvalis {

// The k-points of the run (<kpoints>).
struct VaspKpoints {
    std::vector<Vec3> coords;     // "kpointlist": reciprocal coordinates, in file order
    std::vector<double> weights;  // "weights"
    // The kind of the generation block (<generation param="...">): "listgenerated" for a
    // line-mode KPOINTS file, "Gamma", "Monkhorst-Pack", "Auto", ...; empty when the file
    // has none (an explicit list of k-points, as a hybrid-functional run has).
    std::string generation;
    // A line-mode run ("listgenerated"): the k-points per segment and the points of the path as
    // VASP lists them: the first point of every segment, then the last point of the last
    // segment. Where the path breaks (the end of one segment is not the start of the next),
    // that list loses the segment's end; line_segments() gives both ends from the k-points.
    int divisions = 0;
    std::vector<Vec3> points;

    bool line_mode() const { return generation == "listgenerated" && divisions > 0; }
    // The first and last k-point of every segment of a line-mode run, from the k-point list
    // (`divisions` k-points per segment); empty when the list does not split so.
    std::vector<std::array<Vec3, 2>> line_segments() const;
};

struct VasprunOptions {
    // Keep the projection of every state on every ion and orbital column in
    // Energy::projections (bands x k-points x ions x columns): two bytes a number when every
    // number of the block has at most four decimals, as VASP writes them (a fifth of the text
    // of the <projected> block), else eight.
    bool projections = false;
    // Read the <dos> block into Vasprun::dos (efermi is read either way).
    bool dos = true;
    // Threads, the calling thread included; 0: the machine's cores.
    std::size_t threads = 0;
    // Bytes of text handed to a thread at a time.
    std::size_t chunk_bytes = std::size_t{256} << 10;
};

struct Vasprun {
    // One record per spin channel, as the PROCAR reader gives them: 1, or 2 (up, then down) for
    // ISPIN = 2; a non-collinear run gives one, with the total of its four components. `kpts`
    // are the numbers 1 to Nk, `coord` and `weight` those of <kpoints>, `energy` and `occ`
    // from <eigenvalues>. From <projected>: `DOS_elements` (the projection on each ion: the sum
    // of its orbital columns), `DOS_orbitals` (each column summed over the ions), `totDOS` (the
    // sum of both), `orbital_names` (its <field> names), `mz_total` (non-collinear: the sum of
    // the mz component); `projections` when asked for. A run without <projected> gives plain
    // bands: no ions or columns (`DOS_elements` and `DOS_orbitals` of Nb x Nk x 0), and
    // `totDOS` 1 for every state, which then counts whole.
    std::vector<Energy> channels;
    bool noncollinear = false;
    bool projected = false;  // the file holds <projected>

    VaspKpoints kpoints;
    // The final structure (<structure name="finalpos">, else the last structure of the file),
    // with the species and counts of <atominfo>.
    Structure structure;
    std::vector<std::string> species;  // <atominfo>: one name per species, in order
    std::vector<int> counts;           // ions of each species
    std::optional<double> efermi;      // eV: <i name="efermi"> of <dos>
    std::optional<VaspDos> dos;        // <dos>, when asked for and present
    std::string version;               // the VASP version of <generator> ("5.2.11")
};

// Reads the whole file: it must end with </modeling> (a file that ends earlier is a run that
// stopped, or was cut, and is refused), hold <eigenvalues>, and every block read must have the
// shape the others promise (k-points, bands, spins, ions and columns); every number must be a
// number. Throws orvalis::Error(path, line, "expected ..., found ...") at the first fault, in
// the order of the file. A name ending in ".gz" is inflated as it is read.
Vasprun read_vasprun(const std::string& path, const VasprunOptions& options = {});

// The species and their ion counts of <atominfo> alone, read from the start of the file up to
// the end of that block (for a structure file that names no species).
struct VasprunAtoms {
    std::vector<std::string> species;
    std::vector<int> counts;
};
VasprunAtoms read_vasprun_atoms(const std::string& path);

}  // namespace orvalis
