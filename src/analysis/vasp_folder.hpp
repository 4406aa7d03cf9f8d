#pragma once
// The files of a calculation folder as VASP leaves it: which file gives the bands of the band
// run, which the data of the DOS run, which the structure and which the k-path, and the reading
// of each into the records the Load works on.
#include <optional>
#include <string>
#include <vector>

#include "analysis/kaxis.hpp"
#include "analysis/procar_reader.hpp"
#include "analysis/structure.hpp"
#include "analysis/vasp_dos.hpp"
#include "analysis/vasprun_reader.hpp"

namespace orvalis {

// The name of the pair of files a DOS run is read from when it has neither PROCAR_DOS,
// vasprun.xml nor PROCAR: the states of EIGENVAL, VASP's own DOS of DOSCAR.
inline constexpr const char* doscar_eigenval_source = "DOSCAR + EIGENVAL";

// What a folder (or a band folder and a DOS folder) offers, by file name; "" where nothing fits.
struct FolderSources {
    // First of PROCAR_band, vasprun.xml, vasprun.xml.gz, PROCAR, PROCAR.gz, EIGENVAL,
    // EIGENVAL.gz in the band folder.
    std::string band;
    // First of PROCAR_DOS, vasprun.xml(.gz), PROCAR(.gz), DOSCAR(.gz) with EIGENVAL(.gz)
    // ("DOSCAR + EIGENVAL") in the DOS folder.
    std::string dos;
    // CONTCAR, else POSCAR of the band folder, else of the DOS folder, else "vasprun.xml" (or
    // .gz) of the band run, then of the DOS run; `structure_folder` is where it lies.
    std::string structure;
    std::string structure_folder;
};

// The file a name stands for in `folder`, or "" when nothing of the name is there (a link to
// nowhere is present: it is read, and refused by name, rather than skipped).
bool folder_has(const std::string& folder, const std::string& name);

// The sources of a band folder and a DOS folder ("" for `dos_folder`: the band folder).
FolderSources find_sources(const std::string& band_folder, const std::string& dos_folder);

// Whether `folder` is in Orvalis' own layout: it holds both PROCAR_band and PROCAR_DOS.
bool own_layout(const std::string& folder);

// One run as read from its source: the records of its spin channels (as the PROCAR reader
// gives them), and what the source gives beside them.
struct RunRead {
    std::string source;  // the file name read ("vasprun.xml", "PROCAR", "DOSCAR + EIGENVAL")
    Procar procar;
    std::optional<Vasprun> vasprun;  // when read from vasprun.xml
    std::optional<VaspDos> doscar;   // DOSCAR of a "DOSCAR + EIGENVAL" run
};

// Reads the run `source` (a name of FolderSources) of `folder`. Every reader refuses a file that
// is present but incomplete, naming it and the line. EIGENVAL without occupations (before VASP
// 5.4) is filled as an insulator: the lowest NELECT / 2 bands (NELECT of a non-collinear or
// spin-polarised channel) occupied at every k-point.
RunRead read_run(const std::string& folder, const std::string& source, bool projections = false);

// The structure of the Load: read once from `sources.structure`, or taken from a vasprun.xml
// already read (`band`, then `dos`). A structure file without species names takes them from
// vasprun.xml or OUTCAR of its folder when present; `notes` receives a sentence when they are
// made up ("X1", "X2", ...). Throws orvalis::Error naming the folder when there is no structure.
Structure load_structure(const FolderSources& sources, const std::string& band_folder,
                         const RunRead& band, const RunRead& dos, std::vector<std::string>& notes);

// The k-axis of a band run read from a folder as VASP leaves it: POINTS.json with KPOINTS
// (Orvalis' own rules, spaced as `spacing` says), else a KPOINTS that gives a path, else the
// line-mode generation block of vasprun.xml (`kpoints`, when the run was read from it), else
// the k-points in file order as one segment with blank ticks at its ends (KpathSource::none).
// End points without labels are named from the high-symmetry points of the lattice of
// `structure`, or left blank.
KAxis vasp_kaxis(const std::string& folder, const Energy& band, const Structure& structure,
                 const VaspKpoints* kpoints, KaxisSpacing spacing);

// The Fermi energy of the DOS run in `folder`: `efermi` of vasprun.xml (`read`, when the run was
// read from it, else the file when present), else line 6 of DOSCAR, else the last "E-fermi" of
// OUTCAR; nullopt when none gives it.
std::optional<double> folder_efermi(const std::string& folder, const RunRead& read);

}  // namespace orvalis
