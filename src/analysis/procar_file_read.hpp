#pragma once
// One PROCAR file being read: in order on one thread, or in runs of k-point blocks shared out
// over several. Internal to the PROCAR reader.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/procar_block_reader.hpp"
#include "analysis/task_pool.hpp"

namespace orvalis::procar_detail {

// What a thread keeps between its tasks: the buffer its cursors read the file into.
struct Worker {
    std::vector<char> buffer;
};

using ReadPool = TaskPool<Worker>;

// A run of k-point blocks: blocks [first, last) of spin channel `channel`, whose first k-point
// line was found at byte `offset`, and what reading it gave. Its line numbers count from its
// first line; they become those of the file once the run is known to start where the blocks
// before it end.
struct Run {
    std::size_t channel = 0, first = 0, last = 0;
    std::uint64_t offset = 0;
    bool read = false;
    std::uint64_t end = 0;           // offset after its last block
    long lines = 0;                  // lines of its blocks
    std::vector<long> kpoint_lines;  // numbers of its k-point lines read, from its first block on
    bool failed = false;
    long error_line = 0;  // 0: a message without a line, such as a read error
    std::string error_reason;
    std::exception_ptr other;
};

// Bytes of a file below which the runs would cost more to plan and to start than they save.
constexpr std::uint64_t min_split_bytes = std::uint64_t{4} << 20;

// The bytes of an open file that can only be read in order (a pipe).
class FdStream : public ChunkSource {
  public:
    FdStream(int fd, std::string file) : fd_(fd), file_(std::move(file)) {}
    std::size_t read(char* into, std::size_t size) override;

  private:
    int fd_;
    std::string file_;
};

// One PROCAR file being read. The first task reads its title, header and first k-point block in
// order, which fixes the counts, the layout and the length of a block; it then finds where later
// k-point blocks start (where a block of that length would end, the next k-point line) and
// queues one task per run. The last run to finish puts the file together in order: it takes
// each run whose start is exactly where the blocks before it end, and reads every other block
// again in order, so the records and the first error are those of the one-thread reader.
class FileRead {
  public:
    FileRead(std::string_view text, std::string file, const ProcarSplit& split)
        : file_(std::move(file)), split_(split) {
        src_.text = text;
        src_.size = text.size();
    }

    struct AtPath {};
    FileRead(AtPath, std::string path, const ProcarSplit& split)
        : path_(std::move(path)), file_(path_), split_(split) {
        src_.in_memory = false;
    }

    struct FromStream {};
    FileRead(FromStream, ChunkSource& stream, std::string file, bool projections)
        : file_(std::move(file)), split_(one_thread()) {
        split_.projections = projections;
        src_.in_memory = false;
        src_.stream = &stream;
        src_.size = std::numeric_limits<std::uint64_t>::max();
    }

    FileRead(const FileRead&) = delete;
    FileRead& operator=(const FileRead&) = delete;
    ~FileRead() { close_file(); }

    // The first task of the file; queues its runs on `pool`.
    void head(ReadPool& pool, Worker& worker);

    Procar result();

    const ProcarSplitStats& stats() const { return stats_; }

  private:
    struct Found {
        std::uint64_t at = 0, after = 0;
    };

    void open_file();
    void close_file();
    void finish_resources();
    void sync();

    // The first line that starts in [from, to) and matches; `at` is its offset, `after` the
    // offset `lines_after` lines after it and the blank lines that follow them.
    template <class Match>
    std::optional<Found> find_line(std::uint64_t from, std::uint64_t to, Match match,
                                   int lines_after, Worker& worker);

    // The first matching line near `guess` in [lo, hi): within a few kilobytes of it, as in a
    // file whose blocks are all as long as the first, or else from `back` bytes before it to two
    // blocks after it.
    template <class Match>
    std::optional<Found> find_near(std::uint64_t guess, std::uint64_t lo, std::uint64_t hi,
                                   std::uint64_t back, std::uint64_t block, Match match,
                                   int lines_after, Worker& worker);

    // The runs of the file, planned after its first k-point block (none for a file read in
    // order).
    void plan(std::size_t threads, Worker& worker);
    void plan_runs(std::size_t threads, Worker& worker);
    void read_run(Run& run, Worker& worker);

    void run_done();
    void finish();

    // A reader at pos_, the first byte not yet read in order.
    Reader& reader_at_pos();

    void read_in_order();

    // The blocks of `channel` from block `i` on: a run read meanwhile that starts exactly at
    // pos_ with block i gives what reading in order would give; any other block is read here.
    void advance(std::size_t channel, std::size_t i);

    // The outcome of a run that starts where the blocks before it end, with its line numbers
    // counted in the file.
    void take(const Run& run, const Energy* up);

    std::string path_;
    std::string file_;
    ProcarSplit split_;
    Source src_;
    int fd_ = -1;
    std::unique_ptr<ChunkSource> fd_stream_;  // a file that is not a regular file, read in order
    std::vector<Staging> staged_;             // spin up and down of a stream
    std::vector<char> buffer_;                // of the reading in order
    std::unique_ptr<LineCursor> cursor_;
    std::unique_ptr<Reader> reader_;  // reads cursor_; what it found is copied into each run
    Procar p_;
    std::vector<Run> runs_;
    std::atomic<std::size_t> pending_{0};
    std::uint64_t first_block_ = 0;
    std::uint64_t pos_ = 0;  // the first byte not yet read in order
    long lines_ = 0;         // the lines before it
    std::exception_ptr error_;
    ProcarSplitStats stats_;
};

// The machine's cores, at least 1.
std::size_t machine_threads();

}  // namespace orvalis::procar_detail
