/*
 * Reads PROCAR data from memory, a path or a stream into Procar records, sharing one or more files
 * over a single pool of threads. read_all queues one head task per file; head reads the start in
 * order and queues the planned runs, and whichever task of the file ends last calls finish, which
 * joins the blocks in file order. pos_ and lines_ mark how far that ordered reading has come and
 * must move together. Exceptions wait in error_ until result rethrows them, after the pool has
 * run.
 */
#include "analysis/procar_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

#include "analysis/procar_file_read.hpp"
#include "common/error.hpp"
#include "common/input_stream.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace procar_detail {

std::size_t FdStream::read(char* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, size);
        // A short read is passed on as it is, and 0 marks the end of the input; only a read
        // interrupted by a signal is repeated.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw Error(file_, 0, std::string("cannot be read: ") + std::strerror(errno));
    }
}

std::size_t machine_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

void FileRead::head(ReadPool& pool, Worker& worker) {
    try {
        if (!src_.in_memory && !src_.stream) open_file();
        // A stream's size is not known: its records grow with what is read.
        if (!src_.size_known()) staged_.resize(2);
        cursor_ = std::make_unique<LineCursor>(src_, file_, 0, 0, buffer_);
        // The reader keeps the pointer into staged_, so staged_ must have its two entries before
        // this and must not be resized afterwards.
        reader_ =
            std::make_unique<Reader>(*cursor_, file_, staged_.empty() ? nullptr : staged_.data());
        reader_->keep_projections(split_.projections);
        reader_->read_head(p_, first_block_);
        sync();
        plan(pool.max_threads(), worker);
    } catch (...) {
        // No run has been queued at this point, so none can be using the resources freed here.
        error_ = std::current_exception();
        finish_resources();
        return;
    }
    if (runs_.empty()) {
        finish();
        return;
    }
    // The extra count is head's own: with 3 runs it starts at 4, so runs that end while others are
    // still being queued, or a failed push, cannot bring it to zero before the run_done below.
    pending_ = runs_.size() + 1;
    for (Run& run : runs_) {
        try {
            pool.push([this, &run](Worker& w) {
                read_run(run, w);
                run_done();
            });
        } catch (...) {
            pending_.fetch_sub(1);  // read in order with the blocks around it
        }
    }
    run_done();
}

Procar FileRead::result() {
    if (error_) std::rethrow_exception(error_);
    // Moves the records out, so it can be called once per file.
    return std::move(p_);
}

void FileRead::open_file() {
    // Stored in the member before fstat can fail, so that finish_resources still closes it.
    fd_ = open_input_file(path_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw Error(path_, 0, std::string("cannot be read: ") + std::strerror(errno));
    src_.fd = fd_;
    src_.positional = S_ISREG(st.st_mode);
    src_.size = src_.positional ? static_cast<std::uint64_t>(st.st_size)
                                : std::numeric_limits<std::uint64_t>::max();
    if (!src_.positional) {
        fd_stream_ = std::make_unique<FdStream>(fd_, path_);
        src_.stream = fd_stream_.get();
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void FileRead::close_file() {
    if (fd_ >= 0) ::close(fd_);
    // The destructor calls this again; without the reset it could close a descriptor number since
    // given to another file.
    fd_ = -1;
}

void FileRead::finish_resources() {
    // The reader refers to the cursor and the cursor uses buffer_, hence this order. The swap
    // gives the memory back, which clear would not, while other files are still being read.
    reader_.reset();
    cursor_.reset();
    std::vector<char>().swap(buffer_);
    close_file();
}

void FileRead::sync() {
    pos_ = cursor_->offset();
    lines_ = cursor_->lines_read();
}

void FileRead::run_done() {
    // Acquire and release make what every run wrote visible to the thread that goes on to finish.
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) finish();
}

void FileRead::finish() {
    try {
        read_in_order();
    } catch (...) {
        error_ = std::current_exception();
    }
    finish_resources();
}

Reader& FileRead::reader_at_pos() {
    // They differ after runs were taken, since those move pos_ and lines_ but not the cursor. The
    // new reader copies what the old one found, and the old cursor is replaced last because the
    // old reader still refers to it.
    if (cursor_->offset() != pos_ || cursor_->lines_read() != lines_) {
        auto cursor = std::make_unique<LineCursor>(src_, file_, pos_, lines_, buffer_);
        reader_ = std::make_unique<Reader>(*cursor, file_, *reader_, reader_->channel());
        cursor_ = std::move(cursor);
    }
    return *reader_;
}

void FileRead::read_in_order() {
    // head has already read block 0 of the first channel.
    advance(0, 1);
    if (reader_at_pos().read_down_header()) {
        sync();
        // The second channel may already exist for planned runs, whose values must be kept; it is
        // dropped below if no spin-down header follows.
        if (p_.channels.size() < 2) {
            p_.channels.emplace_back();
            reader_->start_channel(p_.channels[1], true);
        }
        advance(1, 0);
        reader_at_pos().read_end();
    } else if (p_.channels.size() == 2) {
        p_.channels.pop_back();
    }
    for (std::size_t c = 0; c < p_.channels.size(); ++c) reader_->finish_channel(p_.channels[c], c);
    p_.noncollinear = reader_->noncollinear();
    p_.layout = reader_->layout_text();
}

void FileRead::advance(std::size_t channel, std::size_t i) {
    Energy& e = p_.channels[channel];
    const Energy* up = channel == 1 ? &p_.channels[0] : nullptr;
    const std::size_t nk = reader_->nk();
    std::size_t next = 0;
    while (i < nk) {
        // Passes over runs that can no longer fit. With runs [1, 10), [10, 20) and [20, 30),
        // taking the first sets i to 10; if the second starts at another byte than pos_, block 10
        // is read here, i becomes 11, that run is skipped, and blocks 11 to 19 are read here too
        // before the third is tried.
        while (next < runs_.size() && (runs_[next].channel < channel ||
                                       (runs_[next].channel == channel && runs_[next].first < i)))
            ++next;
        if (next < runs_.size()) {
            const Run& run = runs_[next];
            if (run.read && run.channel == channel && run.first == i && run.offset == pos_) {
                take(run, up);
                pos_ = run.end;
                lines_ += run.lines;
                i = run.last;
                ++stats_.runs_used;
                continue;
            }
        }
        reader_at_pos().read_kpoint_block(i, e, up, nullptr);
        sync();
        ++i;
    }
}

void FileRead::take(const Run& run, const Energy* up) {
    // Spin-down k-points are compared here because the first channel is complete by now. This
    // comes before the run's own error, as a differing k-point line read earlier is the first
    // error in the file.
    if (up)
        for (std::size_t n = 0; n < run.kpoint_lines.size(); ++n) {
            const std::size_t i = run.first + n;
            if (!same_kpoint(p_.channels[1], *up, i))
                throw Error(file_, lines_ + run.kpoint_lines[n], spin_down_kpoint_differs(i));
        }
    if (run.other) std::rethrow_exception(run.other);
    if (run.failed)
        throw Error(file_, run.error_line > 0 ? lines_ + run.error_line : 0, run.error_reason);
}

}  // namespace procar_detail

namespace {

using namespace procar_detail;

std::vector<Procar> read_all(std::vector<std::unique_ptr<FileRead>>& files,
                             const ProcarSplit& split) {
    ReadPool pool(split.threads != 0 ? split.threads : machine_threads());
    for (auto& f : files)
        pool.push([&pool, file = f.get()](Worker& worker) { file->head(pool, worker); });
    pool.run();
    // Added before the results are taken, since result throws for a failed file; with several
    // failures, the first in the order of `files` is reported.
    if (split.stats)
        for (const auto& f : files) {
            split.stats->runs += f->stats().runs;
            split.stats->runs_used += f->stats().runs_used;
        }
    std::vector<Procar> out;
    out.reserve(files.size());
    for (auto& f : files) out.push_back(f->result());
    return out;
}

}  // namespace

Procar get_energies(std::string_view text, const std::string& file, const ProcarSplit& split) {
    std::vector<std::unique_ptr<FileRead>> files;
    files.push_back(std::make_unique<FileRead>(text, file, split));
    return std::move(read_all(files, split).front());
}

Procar read_procar_stream(ChunkSource& source, const std::string& file, bool projections) {
    std::vector<std::unique_ptr<FileRead>> files;
    files.push_back(std::make_unique<FileRead>(FileRead::FromStream{}, source, file, projections));
    // Sets only the pool here; the projections choice reaches the file through its constructor.
    ProcarSplit calling_thread = one_thread();
    calling_thread.threads = 1;
    return std::move(read_all(files, calling_thread).front());
}

namespace {

// The inflated bytes of a gzipped PROCAR, for the reader of streams.
class InflatedFile : public ChunkSource {
  public:
    explicit InflatedFile(const std::string& path) : in_(path) {}
    std::size_t read(char* into, std::size_t size) override { return in_.read(into, size); }

  private:
    InputStream in_;
};

}  // namespace

Procar read_procar_file(const std::string& path, const ProcarSplit& split) {
    if (has_gz_suffix(path)) {
        // Must outlive the read, as FileRead keeps only a pointer to it. Inflated bytes come in
        // order, so of `split` only the projections choice is passed on.
        InflatedFile in(path);
        return read_procar_stream(in, path, split.projections);
    }
    return std::move(read_procar_files({path}, split).front());
}

std::vector<Procar> read_procar_files(const std::vector<std::string>& paths,
                                      const ProcarSplit& split) {
    std::vector<std::unique_ptr<FileRead>> files;
    for (const std::string& path : paths)
        files.push_back(std::make_unique<FileRead>(FileRead::AtPath{}, path, split));
    return read_all(files, split);
}

}  // namespace orvalis
