#pragma once
// The numbers behind the figure as two CSV files: NAME_DOS.csv (energy grid and every DOS
// histogram) and NAME_Band.csv (k-axis positions, tick labels and every band energy).
#include <array>
#include <string>
#include <vector>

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

// How NAME_Band.csv lays out the bands: one line per k-point with a column per band (the
// layout of "Save as .csv"), or tidy, one line per band and k-point.
enum class BandCsvLayout { columns, tidy };

// "ticks, k-points, Energy / eV " on the header line; per k-point of the band record the tick
// field, " , position" and per band " , energy ". A tick label goes on the line of the last
// k-point before the next k-point passes the tick's position, the last label on the last line;
// the labels are used in order, each at most once.
std::string band_csv_text(const LoadResult& r);

// The tick label of every k-point of the band record ("" for none): the k-points at a tick's
// place on the true-distance axis (the Load's own unless it is spaced by count; there a
// segment's repeated end point shares the place of its tick) carry its label, or the nearest
// one when none lies there; at a break "A$\mid$ B" the k-point before carries A, the one after
// it B.
std::vector<std::string> kpoint_labels(const LoadResult& r);

// "k,label,band,spin,energy" on the header line, then per band (1 for the lowest) and k-point of
// the band record its k-axis position, its tick label (kpoint_labels), the band, `spin` ("up"
// or "down") and the energy, band after band. A label holding a comma or a quote is quoted.
std::string tidy_band_csv_text(const LoadResult& r, const std::string& spin);

// Puts NAME_DOS.csv and NAME_Band.csv (NAME_DOS_up.csv ... with the `suffix` "_up") into
// `files`, which replaces them when committed; the band file in `layout`, whose spin column
// says "down" for the suffix "_down" and "up" otherwise. Returns their paths.
std::array<std::string, 2> add_csv_files(AtomicFileGroup& files, const LoadResult& r,
                                         const std::string& name, const std::string& suffix = "",
                                         BandCsvLayout layout = BandCsvLayout::columns);

// Writes NAME_DOS.csv and NAME_Band.csv as one group: both are replaced, or neither.
// Returns their paths.
std::array<std::string, 2> write_csv_files(const LoadResult& r, const std::string& name,
                                           const std::string& suffix = "",
                                           BandCsvLayout layout = BandCsvLayout::columns);

}  // namespace orvalis
