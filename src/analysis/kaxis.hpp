#pragma once
// The horizontal axis of the band plot: where each drawn k-point of the band file lies (0 to
// 1), the high-symmetry ticks with their labels, and the breaks where the path jumps.
//
// It comes from one of three sources:
// - POINTS.json (the number of k-points of each segment) with Orvalis' own KPOINTS (the
//   labels), as the KPOINTS writer writes them;
// - a VASP line-mode KPOINTS;
// - an explicit KPOINTS list whose high-symmetry points carry labels, also the band run of a
//   hybrid functional (weighted k-points of the self-consistent mesh, then the path as k-points
//   of weight 0: only the path is drawn).
// Positions are spaced either by count (k-point number / number of k-points: Orvalis' own
// files by default) or by the true length of the path in reciprocal space, from the lattice
// of the structure file (always for the files of other tools).
#include <string>
#include <string_view>
#include <vector>

#include "analysis/energy.hpp"
#include "analysis/kpoints_file.hpp"
#include "analysis/lattice.hpp"

namespace orvalis {

// `vasprun`: the line-mode generation block of vasprun.xml; `none`: a band run of a folder as
// VASP leaves it that gives no path, drawn over its k-points in file order as one segment.
enum class KpathSource { points_json, line_mode, labelled, vasprun, none };

// "POINTS.json", "line-mode KPOINTS", "labelled KPOINTS", "vasprun.xml", "none".
std::string kpath_source_name(KpathSource source);

// How the k-points of Orvalis' own files are spaced along the axis.
enum class KaxisSpacing {
    counts,    // k-point number / number of k-points
    distance,  // true reciprocal-space distance along the path, scaled to 0..1
};

struct KAxis {
    std::vector<std::string> ticks;  // "$\Gamma$", "X", "M$\mid$ R", ...
    std::vector<double> distance;    // tick positions from 0 to 1, one per tick, never decreasing
    std::vector<double> positions;   // one per drawn k-point, from 0 to 1, never decreasing
    // Indices into the band file's k-points of the drawn ones, in order: all of them, or the
    // k-points of weight 0 of a hybrid-functional run.
    std::vector<std::size_t> kpoints;
    // Indices into `positions` where a new run of the path starts: the band lines are not
    // joined from the point before. A break adds no length, so both points share one place
    // under one tick "A$\mid$ B".
    std::vector<std::size_t> breaks;
    KpathSource source = KpathSource::points_json;
};

// The label of a line of Orvalis' own KPOINTS: its last token, wrapped as "$...$" for
// mathematical typesetting when it is longer than one character ("\Gamma" gives "$\Gamma$",
// "X" stays X). Characters are counted, not bytes: "Γ" stays bare.
std::string tick_label(std::string_view line);

// The tick text of a label written by another tool: Gamma in any common spelling ("Gamma",
// "GAMMA", "gamma", "G", "\Gamma", "Γ") gives "$\Gamma$"; a label already wrapped in "$...$" is
// kept; any other label longer than one character is wrapped as "$...$" ("\Sigma_1" gives
// "$\Sigma_1$"); a one-character label stays bare; "" stays "".
std::string typeset_label(std::string_view label);

// The segment point counts of POINTS.json: a JSON array of whole numbers, each at least 1.
// Throws orvalis::Error naming the file for anything else, and for an empty array.
std::vector<long long> read_points_json(const std::string& path);

// The k-axis of Orvalis' own files, spaced by count: from the segment counts `Kpoint_mesh`
// and the lines of KPOINTS. Checks that KPOINTS has one block of point lines per count, each
// as long as its count, separated and closed by single blank lines, and that the counts add up
// to the band file's k-points; throws orvalis::Error naming the file and line otherwise.
// Ticks: the label of the first point line, then one per join of two segments (its label, or
// "A$\mid$ B" where the segments meet at different labels, which is also a break), then the
// label of the last point line; tick positions: the cumulative counts / T (T = the sum of the
// counts); positions: the band file's k-point numbers / T. Every k-point is drawn.
KAxis kaxis_from_points_json(const std::vector<long long>& Kpoint_mesh,
                             const std::vector<std::string_view>& kpoints, const Energy& band,
                             const std::string& kpoints_file, const std::string& points_file);

// The same ticks, checks and breaks, spaced by the true distance: the k-points at the
// coordinates of their point lines, measured along each segment with the reciprocal lattice
// of `lattice`; where one segment ends and the next starts no length is added (the repeated
// point is drawn twice at one place, and a break joins nothing); the first k-point at 0, the
// last at 1, ticks at the joins. Also throws orvalis::Error naming KPOINTS and the line for a
// point line without three coordinates, and for a path of no length.
KAxis kaxis_from_points_json(const std::vector<long long>& Kpoint_mesh,
                             const std::vector<std::string_view>& kpoints, const Energy& band,
                             const std::string& kpoints_file, const std::string& points_file,
                             const LatticeVectors& lattice);

// Compatibility form of the count-spaced k-axis for the existing Load: the same result, and
// the band record's k-point numbers replaced by their positions.
KAxis get_distance(Energy& band, const std::vector<long long>& Kpoint_mesh,
                   const std::vector<std::string_view>& kpoints, const std::string& kpoints_file,
                   const std::string& points_file);

// The k-axis of a line-mode KPOINTS or a labelled explicit list, always spaced by the true
// distance along the path (`lattice` gives the reciprocal lattice for fractional coordinates and
// the unit 2 pi / a for Cartesian ones), scaled to 0..1.
// Line mode: each pair of end points is a segment of `count` k-points, evenly spaced, both ends
// included. An explicit list: the path is every k-point, or for a hybrid-functional run (some
// k-points weighted, some of weight 0) the k-points of weight 0 only. Two neighbouring path
// points meet at a join, where no length is added, when a blank line stands between them, or
// when both carry the same label, or, in a file without such blank lines, when both carry
// different labels (the way tools write a jump of the path without blank lines).
// Ticks: at the first and last point and at every labelled point, with typeset_label of its
// label ("" for none). At a join the two points share one tick; when their labels differ (or,
// both unlabelled, their coordinates differ) the tick reads "A$\mid$ B" and the join is a break.
// Throws orvalis::Error naming the KPOINTS file for an automatic mesh or a list without labels
// (no path), naming both files and both numbers when the k-points the file promises are not the
// band file's (for a hybrid run: its k-points and its k-points of weight 0), and for a path of
// no length.
KAxis kaxis_from_kpoints(const KpointsFile& kpoints, const Energy& band,
                         const LatticeVectors& lattice);

// The k-axis of a calculation folder (its POINTS.json, KPOINTS and CONTCAR) for the band
// record `band` read from it. With POINTS.json in the folder, Orvalis' own rules and messages
// hold, spaced as `spacing` says. Without it, a KPOINTS that gives a path by itself (line mode
// or a labelled list) gives the true-distance axis whatever `spacing` says; any other KPOINTS
// gets the message that POINTS.json cannot be read, as before.
KAxis read_kaxis(const std::string& folder, const Energy& band, KaxisSpacing spacing);

}  // namespace orvalis
