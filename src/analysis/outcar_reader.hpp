#pragma once
// What the readers take from OUTCAR, VASP's log of a run: the Fermi energy, and the species of
// the potentials (for a structure file that names none).
#include <optional>
#include <string>
#include <vector>

namespace orvalis {

struct Outcar {
    // The last "E-fermi :" line of the file (VASP writes one per electronic step set), eV; and
    // the number of that line.
    std::optional<double> efermi;
    long efermi_line = 0;
    // The species of the potentials in order: the element of each "TITEL = PAW_PBE Si
    // 05Jan2001" line ("Fe" of "Fe_pv"), else of each "VRHFIN =Si: s p" line; empty when the file
    // names none.
    std::vector<std::string> species;
    // "ions per type =": the number of ions of each species; empty when the file has no such line.
    std::vector<int> ions_per_type;
};

// Reads the whole file (inflated as it is read when the name ends in ".gz"). A run that stopped
// still gives the Fermi energy of its last step. A Fermi energy that is not a number, or a last
// line cut inside its number, is refused: orvalis::Error(path, line, "expected ..., found ...").
Outcar read_outcar(const std::string& path);

// The Fermi energy alone: the last "E-fermi" of the file, nullopt when it has none.
std::optional<double> read_outcar_efermi(const std::string& path);

}  // namespace orvalis
