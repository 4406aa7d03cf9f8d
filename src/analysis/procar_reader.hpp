#pragma once
// Reading a PROCAR file written by VASP into one Energy record per spin channel.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct Procar {
    // 1 (one spin channel, or the total block of a non-collinear run) or 2 (up, then down).
    std::vector<Energy> channels;
    bool noncollinear = false;
    // What was read, for the info output: "LORBIT = 10", "LORBIT = 11",
    // "LORBIT = 12 (phase rows skipped)" or
    // "LORBIT = 12 or 14 (phase rows and charge lines skipped)"; for a file that holds more
    // k-point blocks than its header announces, followed by where the blocks not read start.
    std::string layout;
};

// The bytes of a PROCAR file as a stream, read once in order: a pipe, or the output of a
// decompressor. The reader asks for chunks of a few hundred kilobytes.
class ChunkSource {
  public:
    virtual ~ChunkSource() = default;
    // Up to `size` further bytes into `into`: their number, 0 at the end of the stream. Throws
    // orvalis::Error when the bytes cannot be had.
    virtual std::size_t read(char* into, std::size_t size) = 0;
};

// What a split read did: runs of k-point blocks planned, and those whose result was taken. A run
// is taken only when it starts exactly where the blocks before it end; the blocks of a run that
// does not are read again in order.
struct ProcarSplitStats {
    std::size_t runs = 0;
    std::size_t runs_used = 0;
};

// How a PROCAR file is shared out over threads. Every k-point block holds the same number of
// lines once the first band has shown the layout, so a file can be cut where a k-point line
// starts: the first k-point block is read first, then runs of later blocks are read at once on
// worker threads, each into its own k-points of the records, and put together in the order of
// the file. The result, and every message with its line number, is that of reading the file in
// order on one thread.
struct ProcarSplit {
    // The parts the file is read in. 1: in order on the calling thread, the one-thread reader.
    // n > 1: the first k-point block and n - 1 runs of about as many blocks each (the spin-down
    // blocks always start a run of their own). 0: runs of a few megabytes for a large file, in
    // order for a small one.
    std::size_t pieces = 0;
    // The k-point blocks at which runs start, counted over both spin channels (k-point i of
    // spin down is block nk + i); when not empty, used instead of `pieces`.
    std::vector<std::size_t> run_starts;
    // Threads that read the runs, the calling thread included; 0: the machine's cores.
    std::size_t threads = 0;
    // When set, the runs of the read are added to it.
    ProcarSplitStats* stats = nullptr;
    // Whether the records keep the orbital columns of every ion row (Energy::projections,
    // bands x k-points x ions x columns), which the projection groups are summed from. They
    // take about as much memory as the rest of the record and slow the read; off by default.
    bool projections = false;
};

// The one-thread reader.
inline ProcarSplit one_thread() {
    ProcarSplit s;
    s.pieces = 1;
    return s;
}

// Reads the PROCAR text held in `text` (the whole file). The counts of k-points, bands and
// ions come from the header on line 2; every further line is found by its place in the fixed
// layout (k-point line, band line, column header, one row per ion, total row, separators).
// The first band of the file sets what each band holds besides its ion rows and total row,
// and every other band must hold the same:
// - nothing (LORBIT = 10 or 11);
// - three more blocks of ion rows and total row, the magnetisation along x, y and z, after the
//   total block (non-collinear runs); the total block gives the projections, and the last
//   number of the mz total row goes to `mz_total` (empty in the records of other runs);
// - phase rows after the total row (LORBIT = 12 and 14): a header "ion" and the orbital
//   columns (VASP 5.4.4 names the last one "dx2-y2" where the column header says "x2-y2"),
//   then either two rows per ion (real parts, then imaginary parts, one number per orbital
//   column; VASP up to 5.4.1) or one row per ion (real and imaginary part of each orbital
//   column side by side, and from VASP 5.4.4 one number more), and after them a "charge" line
//   or none. They are checked and skipped.
// Blank lines may stand between blocks in any count: after the header, the k-point line and the
// band line, between bands and between k-point blocks; in files with f orbital columns, where
// VASP ends every total row with an empty line, also after each total row. A line of text is
// accepted only where one separator line stands. Blocks after the k-point blocks the header
// announces (more than it says) are not read: the file reads as if it ended there.
// ISPIN = 2 runs repeat the header and every k-point block for spin down; both sets are read,
// and they must have the same counts, k-points and orbital columns. The layout is checked as it is
// read: a line that is not what its place requires, a missing line or a token that is not a number
// throws orvalis::Error(file, line, what was expected). `file` is used for messages and kept in
// each record. Read in order on the calling thread unless `split` says otherwise.
Procar get_energies(std::string_view text, const std::string& file,
                    const ProcarSplit& split = one_thread());

// Reads the file at `path` the same way, never holding it whole: each thread reads its part
// through a buffer of a few hundred kilobytes, and the records keep the parsed numbers, not the
// file's text. A large regular file is split over the machine's cores unless `split` says
// otherwise; a pipe is read in order as read_procar_stream reads it.
// A name ending in ".gz" (PROCAR.gz) is inflated as it is read, in order on the calling
// thread; messages name the .gz file and the line of the inflated text.
Procar read_procar_file(const std::string& path, const ProcarSplit& split = {});

// Reads the PROCAR file whose bytes `source` gives, in order on the calling thread. Its size is
// not known, so the header's counts are not trusted for memory: the records grow with the
// numbers actually read, and no line may be longer than a megabyte.
Procar read_procar_stream(ChunkSource& source, const std::string& file, bool projections = false);

// Reads several PROCAR files at once, the runs of all of them shared out over one set of
// threads (both files of a calculation folder keep both cores busy until both are read).
// Throws the error of the first file in the order of `paths` that has one.
std::vector<Procar> read_procar_files(const std::vector<std::string>& paths,
                                      const ProcarSplit& split = {});

}  // namespace orvalis
