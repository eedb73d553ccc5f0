/*
 * Splits a range of rows into contiguous slices and runs a job over them on several threads.
 * RunRowSlices gives each slice its own thread, runs on the calling thread the slices that got
 * none, joins every thread and then rethrows the first exception any job threw. RunRowChunks uses
 * it to start takers that pull fixed-size chunks from a shared counter, so uneven work is spread
 * out.
 */
#include "imagefiles/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarsel {

std::vector<RowSlice> SplitRows(std::int64_t rows, int threads) {
  std::vector<RowSlice> slices;
  if (rows <= 0) return slices;
  if (threads < 1) threads = 1;
  // Rounds up: 10 rows on 4 threads give slices of 3, namely [0,3) [3,6) [6,9) [9,10); 5 rows on 4
  // threads give only three slices, because the fourth would start at row 6.
  const std::int64_t sliceRows = (rows + threads - 1) / threads;
  for (int i = 0; i < threads; ++i) {
    const std::int64_t begin = i * sliceRows;
    if (begin >= rows) break;
    slices.push_back({begin, std::min(rows, begin + sliceRows)});
  }
  return slices;
}

void RunRowSlices(std::int64_t rows, int threads, const std::function<void(std::int64_t, std::int64_t)>& job) {
  const std::vector<RowSlice> slices = SplitRows(rows, threads);
  // A single slice runs directly on the calling thread, so its exceptions propagate unchanged; no
  // rows means no slices and no call of the job.
  if (slices.size() == 1) {
    job(slices[0].begin, slices[0].end);
    return;
  }

  std::mutex failureLock;
  std::exception_ptr failure;
  auto runSlice = [&](const RowSlice& slice) {
    try {
      job(slice.begin, slice.end);
    } catch (...) {
      std::lock_guard<std::mutex> guard(failureLock);
      // Only the first exception is kept; later ones are dropped.
      if (!failure) failure = std::current_exception();
    }
  };

  std::vector<std::thread> workers;
  workers.reserve(slices.size());
  std::size_t started = 0;
  for (; started < slices.size(); ++started) {
    try {
      workers.emplace_back(runSlice, slices[started]);
    } catch (const std::system_error&) {
      break;  // out of threads: the rest runs here
    }
  }
  // The slices left without a thread run here one after another, alongside the workers that did
  // start.
  for (std::size_t i = started; i < slices.size(); ++i) runSlice(slices[i]);
  // All threads are joined before rethrowing, because runSlice refers to the lock and exception
  // that live in this frame.
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

void RunRowChunks(std::int64_t rows, int threads, std::int64_t chunkRows,
                  const std::function<void(std::int64_t, std::int64_t)>& job) {
  if (rows <= 0) return;
  if (chunkRows < 1) chunkRows = 1;
  const std::int64_t chunks = (rows + chunkRows - 1) / chunkRows;
  std::atomic<std::int64_t> next{0};
  // No more takers than chunks, and at least one, so no thread starts without work.
  const int takers = static_cast<int>(std::min<std::int64_t>(std::max(threads, 1), chunks));
  // Each taker gets a one-row slice whose bounds it ignores and pulls chunk numbers until they run
  // out. For example, 100 rows in chunks of 16 make 7 chunks, the last being [96,100).
  RunRowSlices(takers, takers, [&](std::int64_t, std::int64_t) {
    for (std::int64_t chunk = next++; chunk < chunks; chunk = next++) {
      const std::int64_t begin = chunk * chunkRows;
      job(begin, std::min(rows, begin + chunkRows));
    }
  });
}

}  // namespace tarsel
