// The threads behind RunRowSlices: started once, on demand, and kept for the
// rest of the process, so a call costs a wake-up per slice rather than a
// thread's start and join (milliseconds on a loaded machine, at every
// strength change and brush stroke).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pixels/parallel_rows.h"

namespace tarsel {

using RowJob = std::function<void(std::int64_t begin, std::int64_t end)>;

// Runs job(slice) for every slice, each on a pool thread of its own that no
// other slice of the call shares, and returns when all have ended. A slice
// for which no thread is idle and none may be started (kWorkerPoolThreads
// busy, or the system refuses a thread) runs on the calling thread, so a call
// never waits for another caller's work and a job may itself call
// RunRowSlices. The first exception that a job throws is passed on once
// every slice has ended.
void RunSlicesOnPool(const std::vector<RowSlice>& slices, const RowJob& job);

// Threads the pool holds now (idle or busy); for tests and benchmarks.
int WorkerPoolSize();

}  // namespace tarsel
