#pragma once
// The values every control of a working session starts from, in one place: the entries of the
// main window (and the defaults of the matching orvalis-cli options).
namespace orvalis::defaults {

inline constexpr const char* min_energy = "-5";           // "min. Energy / eV"
inline constexpr const char* max_energy = "5";            // "max. Energy / eV"
inline constexpr const char* energy_resolution = "0.05";  // "Energy resolution / eV"
inline constexpr const char* max_dos = "2";               // "maximum DOS"
inline constexpr const char* dpi = "100";                 // "dpi" of saved figures

}  // namespace orvalis::defaults
