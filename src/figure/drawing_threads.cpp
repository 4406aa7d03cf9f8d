#include "figure/drawing_threads.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvalis::figure {

namespace {

// One batch of jobs: the next job to claim, the jobs finished, the first failure.
struct Batch {
    std::size_t count = 0;
    const DrawingJob* job = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex error_mutex;

    // Claims and runs jobs until none is left.
    void work(std::size_t thread) {
        for (;;) {
            std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            if (failed.load()) continue;
            try {
                (*job)(i, thread);
            } catch (...) {
                std::lock_guard<std::mutex> lock(error_mutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    }
};

class Helpers {
  public:
    Helpers() {
        unsigned cores = std::thread::hardware_concurrency();
        std::size_t wanted = std::min<std::size_t>(cores > 1 ? cores - 1 : 0, 7);
        for (std::size_t i = 0; i < wanted; ++i) {
            try {
                threads_.emplace_back([this, i] { serve(i + 1); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those there do the work
            }
        }
    }
    std::size_t threads() const { return threads_.size() + 1; }

    void run(std::size_t count, const DrawingJob& job) {
        Batch batch;
        batch.count = count;
        batch.job = &job;
        // A process forked from this one (Python's multiprocessing, say) has none of the
        // helper threads: it draws on its own thread.
        const bool helpers_here = ::getpid() == owner_;
        std::unique_lock<std::mutex> in_use(busy_, std::defer_lock);
        if (helpers_here && in_use.try_lock() && !threads_.empty() && count > 1) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                batch_ = &batch;
                ++generation_;
                working_ = threads_.size();
            }
            wake_.notify_all();
            batch.work(0);
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return working_ == 0; });
            batch_ = nullptr;
        } else {
            batch.work(0);
        }
        if (batch.error) std::rethrow_exception(batch.error);
    }

  private:
    void serve(std::size_t thread) {
        std::size_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            Batch* batch = batch_;
            lock.unlock();
            batch->work(thread);
            lock.lock();
            if (--working_ == 0) done_.notify_all();
        }
    }

    const pid_t owner_ = ::getpid();  // the process the threads run in
    std::vector<std::thread> threads_;
    std::mutex busy_;  // held by the one call that has the helpers
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Batch* batch_ = nullptr;
    std::size_t generation_ = 0;
    std::size_t working_ = 0;
};

// Never destroyed: the helpers wait for work until the process ends, and a forked process,
// which has none of them, must not wait for them to stop.
Helpers& helpers() {
    static Helpers* h = new Helpers;
    return *h;
}

}  // namespace

void run_drawing_jobs(std::size_t count, const DrawingJob& job) { helpers().run(count, job); }

std::size_t drawing_threads() { return helpers().threads(); }

}  // namespace orvalis::figure
