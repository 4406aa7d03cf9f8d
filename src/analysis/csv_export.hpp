#pragma once
// The numbers behind the figure as two CSV files: NAME_DOS.csv (energy grid and every DOS
// histogram) and NAME_Band.csv (k-axis positions, tick labels and every band energy).
#include <array>
#include <string>

#include "analysis/load_pipeline.hpp"
#include "common/atomic_file.hpp"

namespace orvalis {

// "Energy / eV, Total DOS" and per projection group and per species " , NAME " and per orbital
// column " , NAME" on the header line; per grid point "E, total", per projection group and per
// species " , v" and per orbital column " , v ". The projection groups (a view's group_DOS,
// named as written) come right after the total; a Load without them gives no such columns.
// The orbital columns are named as in the DOS file's own column header (s, p, d for LORBIT =
// 10 files; s, py, pz, px, dxy, ... for lm-decomposed ones); the species are those of the Load.
std::string dos_csv_text(const LoadResult& r);

// "ticks, k-points, Energy / eV " on the header line; per k-point of the band record the tick
// field, " , position" and per band " , energy ". A tick label goes on the line of the last
// k-point before the next k-point passes the tick's position, the last label on the last line;
// the labels are used in order, each at most once.
std::string band_csv_text(const LoadResult& r);

// Puts NAME_DOS.csv and NAME_Band.csv (NAME_DOS_up.csv ... with the `suffix` "_up") into
// `files`, which replaces them when committed. Returns their paths.
std::array<std::string, 2> add_csv_files(AtomicFileGroup& files, const LoadResult& r,
                                         const std::string& name, const std::string& suffix = "");

// Writes NAME_DOS.csv and NAME_Band.csv as one group: both are replaced, or neither.
// Returns their paths.
std::array<std::string, 2> write_csv_files(const LoadResult& r, const std::string& name,
                                           const std::string& suffix = "");

}  // namespace orvalis
