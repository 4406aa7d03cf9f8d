#pragma once
// Reading a text stream of hundreds of megabytes at the speed of the disk on every core, in
// three roles that the threads take in turn: one thread at a time reads (or inflates) the next
// chunk of whole lines and then prepares it (numbers parsed, say) while the next thread reads,
// and one thread at a time consumes the prepared chunks strictly in the order of the text. The
// consumer sees exactly what one thread reading the text in order would see, so its results and
// its first error are those of a reader in order; only a few chunks are held at any time.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/input_stream.hpp"

namespace orvalis {

struct ChunkPipelineOptions {
    std::size_t chunk_bytes = std::size_t{256} << 10;
    // Threads, the calling thread included; 0: the machine's cores. More threads are started
    // only when the text is longer than one chunk.
    std::size_t threads = 0;
};

// One chunk of the text: whole lines, unless a line is longer than a chunk, in which case the
// chunk ends after the last ">" it holds (or anywhere, when it holds none) and `ends_line` is
// false: the next chunk continues that line.
template <class Prepared>
struct TextChunk {
    std::vector<char> bytes;  // the text is bytes[0, size)
    std::size_t size = 0;
    bool ends_line = true;
    bool last = false;         // the end of the text follows
    std::exception_ptr error;  // the input failed after these bytes (then `last` is set)
    Prepared prepared;
    std::string_view text() const { return {bytes.data(), size}; }
};

namespace detail {

template <class Prepared, class Prepare, class Consume>
class ChunkPipeline {
  public:
    using Chunk = TextChunk<Prepared>;

    ChunkPipeline(InputStream& in, const ChunkPipelineOptions& options, Prepare& prepare,
                  Consume& consume)
        : in_(in), prepare_(prepare), consume_(consume) {
        threads_ = options.threads;
        if (threads_ == 0) threads_ = std::max(1u, std::thread::hardware_concurrency());
        slots_ = 2 * threads_ + 2;
        chunk_bytes_ = std::max<std::size_t>(options.chunk_bytes, 64);
        // A small plain file needs no buffers larger than itself.
        if (!in.compressed() && in.size_on_disk() > 0 && in.size_on_disk() < chunk_bytes_)
            chunk_bytes_ =
                std::max<std::size_t>(static_cast<std::size_t>(in.size_on_disk()) + 64, 64);
        chunks_.resize(slots_);
        state_.assign(slots_, State::free);
    }

    void run() {
        work(true);
        for (std::thread& t : extra_) t.join();
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    enum class State { free, preparing, prepared };

    // Reads the next chunk into `c`: the carried bytes, then up to a chunk of new bytes, cut
    // after the last line end.
    void read_chunk(Chunk& c) {
        c.error = nullptr;
        c.last = false;
        c.ends_line = true;
        const std::size_t want = carry_.size() + chunk_bytes_;
        // Room for a chunk and a line carried over, so that the buffer is not grown (and its
        // memory faulted in again) for each chunk a few bytes longer than the one before.
        if (c.bytes.size() < want) c.bytes.resize(std::max(want, chunk_bytes_ + chunk_bytes_ / 4));
        if (!carry_.empty()) std::memcpy(c.bytes.data(), carry_.data(), carry_.size());
        std::size_t n = carry_.size();
        carry_.clear();
        try {
            while (n < want) {
                const std::size_t got = in_.read(c.bytes.data() + n, want - n);
                if (got == 0) {
                    c.last = true;
                    break;
                }
                n += got;
            }
        } catch (...) {
            c.error = std::current_exception();
            c.last = true;
        }
        c.size = n;
        if (c.last) {
            c.ends_line = n > 0 && c.bytes[n - 1] == '\n';
            return;
        }
        const char* b = c.bytes.data();
        std::size_t cut = n;
        if (const void* nl = ::memrchr(b, '\n', n)) {
            cut = static_cast<std::size_t>(static_cast<const char*>(nl) - b) + 1;
        } else {
            c.ends_line = false;
            if (const void* gt = ::memrchr(b, '>', n))
                cut = static_cast<std::size_t>(static_cast<const char*>(gt) - b) + 1;
        }
        carry_.assign(b + cut, b + n);
        c.size = cut;
    }

    void start_threads() {
        for (std::size_t t = 1; t < threads_; ++t) {
            try {
                extra_.emplace_back([this] { work(false); });
            } catch (const std::system_error&) {
                break;  // the threads there do the work
            }
        }
    }

    // Prepares the chunk of slot `s` (marked as being prepared), the lock released meanwhile.
    void prepare_slot(std::size_t s, std::unique_lock<std::mutex>& lock) {
        Chunk& c = chunks_[s];
        lock.unlock();
        std::exception_ptr err;
        try {
            prepare_(static_cast<const Chunk&>(c), c.prepared);
        } catch (...) {
            err = std::current_exception();  // out of memory, say
        }
        lock.lock();
        state_[s] = State::prepared;
        if (err && !failure_) failure_ = err;
        wake_.notify_all();
    }

    void work(bool caller) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (failure_ || finished_) break;
            // Read the next chunk while a slot is free: reading (inflating, for a .gz) is the one
            // role that cannot be shared, so it goes first.
            if (!reading_ && !input_done_ && produced_ - consumed_ < slots_) {
                reading_ = true;
                Chunk& c = chunks_[produced_ % slots_];
                lock.unlock();
                read_chunk(c);
                lock.lock();
                reading_ = false;
                const std::size_t s = produced_ % slots_;
                state_[s] = State::preparing;
                ++produced_;
                if (c.last) input_done_ = true;
                // More threads only for a text longer than one chunk.
                if (caller && !started_ && !input_done_) {
                    started_ = true;
                    start_threads();
                }
                wake_.notify_all();
                // The thread that read a chunk prepares it while its bytes are in its cache.
                prepare_slot(s, lock);
                continue;
            }
            // Consume the next chunk in order when it is ready, which frees its slot.
            if (!consuming_ && consumed_ < produced_ &&
                state_[consumed_ % slots_] == State::prepared) {
                consuming_ = true;
                Chunk& c = chunks_[consumed_ % slots_];
                lock.unlock();
                bool go = true;
                std::exception_ptr err;
                try {
                    go = consume_(c);
                    if (c.error) std::rethrow_exception(c.error);
                } catch (...) {
                    err = std::current_exception();
                }
                lock.lock();
                consuming_ = false;
                state_[consumed_ % slots_] = State::free;
                ++consumed_;
                if (err && !failure_) failure_ = err;
                if (!go || c.last) finished_ = true;
                wake_.notify_all();
                continue;
            }
            wake_.wait(lock);
        }
        wake_.notify_all();
    }

    InputStream& in_;
    Prepare& prepare_;
    Consume& consume_;
    std::size_t threads_ = 1, slots_ = 4, chunk_bytes_ = 0;
    std::vector<Chunk> chunks_;
    std::vector<State> state_;
    std::vector<char> carry_;  // the bytes after the last cut, which start the next chunk
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t produced_ = 0, consumed_ = 0;  // chunks read, chunks consumed
    bool reading_ = false, consuming_ = false, input_done_ = false, finished_ = false;
    bool started_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> extra_;
};

}  // namespace detail

// Runs the three roles over `in` until the text ends or `consume` returns false.
// `prepare(const TextChunk&, Prepared&)` runs on any thread, `consume(TextChunk&)` in the order
// of the text, one call at a time. The first exception of either stops every thread and is
// rethrown here. A chunk with `error` set holds the bytes read before the input failed;
// `consume` should throw that error (with what it knows of the place) once it has taken those
// bytes, else it is rethrown here as it is.
template <class Prepared, class Prepare, class Consume>
void run_chunk_pipeline(InputStream& in, const ChunkPipelineOptions& options, Prepare prepare,
                        Consume consume) {
    detail::ChunkPipeline<Prepared, Prepare, Consume> pipeline(in, options, prepare, consume);
    pipeline.run();
}

}  // namespace orvalis
