#pragma once
// A queue of tasks worked off by the calling thread and a few more threads, for work that is cut
// into pieces only once it has begun (a PROCAR file is cut into runs of k-point blocks after
// its first block has been read).
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvalis {

// Tasks worked off by the calling thread of run() and by up to `max_threads - 1` more threads,
// each started when a task is queued and no thread is free for it. A task may queue further
// tasks; run() returns when every task is done. Each thread has a `Context` of its own that it
// hands to every task it runs (a buffer, say, kept from task to task). Tasks must not throw.
template <class Context>
class TaskPool {
  public:
    using Task = std::function<void(Context&)>;

    explicit TaskPool(std::size_t max_threads)
        : max_threads_(std::max<std::size_t>(1, max_threads)) {}
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;
    ~TaskPool() { join(); }

    std::size_t max_threads() const { return max_threads_; }

    void push(Task task) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
        if (queue_.size() > idle_ && threads_ < max_threads_) {
            try {
                extra_.emplace_back([this] { work(); });
                ++threads_;
                ++idle_;
            } catch (const std::system_error&) {
                // No thread to be had: those there work the queue off.
            }
        }
        wake_.notify_one();
    }

    void run() {
        work();
        join();
    }

  private:
    void work() {
        Context context;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty() || active_ == 0; });
            if (queue_.empty()) break;  // nothing queued, and no task left that could queue
            Task task = std::move(queue_.front());
            queue_.pop_front();
            --idle_;
            ++active_;
            lock.unlock();
            task(context);
            lock.lock();
            --active_;
            ++idle_;
            if (active_ == 0 && queue_.empty()) wake_.notify_all();
        }
        wake_.notify_all();
    }

    // Called when no task is left, so no task can start a thread meanwhile.
    void join() {
        for (std::thread& t : extra_)
            if (t.joinable()) t.join();
        extra_.clear();
    }

    std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::size_t threads_ = 1;  // the calling thread
    std::size_t idle_ = 1;     // threads waiting for a task, or about to
    std::size_t active_ = 0;   // tasks running
    std::vector<std::thread> extra_;
};

}  // namespace orvalis
