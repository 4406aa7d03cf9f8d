#pragma once
// The threads that draw a figure together: large images are drawn and encoded in horizontal
// strips, one strip per job. The helper threads live as long as the program, so that each
// keeps the fonts it has loaded (pango holds a font map per thread) from one figure to the
// next.
#include <cstddef>
#include <functional>

namespace orvalis::figure {

// Runs job(0, t) ... job(count - 1, t), on the calling thread and on the helper threads (one
// fewer than the machine has cores, at most 7), and returns when all are done. Jobs run in any
// order; `t`, below drawing_threads(), tells which thread runs the job, so that a caller can
// give each thread a buffer of its own. When a job throws, the jobs not yet begun are left out and
// the first exception is thrown here. While another thread's call is running, the jobs run on the
// calling thread alone.
using DrawingJob = std::function<void(std::size_t job, std::size_t thread)>;
void run_drawing_jobs(std::size_t count, const DrawingJob& job);

// How many threads run_drawing_jobs uses (the calling thread included).
std::size_t drawing_threads();

}  // namespace orvalis::figure
