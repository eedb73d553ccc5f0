/*
 * Splits a count of rows into contiguous slices and runs a job over them with one slice per
 * thread. RunRowChunks instead has a fixed set of slice runners each take small chunks from a
 * shared counter until none are left.
 */
#include "pixels/parallel_rows.h"

#include <algorithm>
#include <atomic>

#include "pixels/worker_pool.h"

namespace tarsel {

std::vector<RowSlice> SplitRows(std::int64_t rows, int threads) {
  std::vector<RowSlice> slices;
  if (rows <= 0) return slices;
  if (threads < 1) threads = 1;
  // This is ceiling division: 10 rows on 4 threads give slices of 3 rows, namely [0,3) [3,6) [6,9)
  // [9,10).
  const std::int64_t sliceRows = (rows + threads - 1) / threads;
  for (int i = 0; i < threads; ++i) {
    const std::int64_t begin = i * sliceRows;
    // With 2 rows on 4 threads, sliceRows is 1, so i = 2 ends the loop and leaves two slices.
    if (begin >= rows) break;
    slices.push_back({begin, std::min(rows, begin + sliceRows)});
  }
  return slices;
}

void RunRowSlices(std::int64_t rows, int threads, const std::function<void(std::int64_t, std::int64_t)>& job) {
  const std::vector<RowSlice> slices = SplitRows(rows, threads);
  if (slices.size() == 1) {
    job(slices[0].begin, slices[0].end);
    return;
  }
  if (!slices.empty()) RunSlicesOnPool(slices, job);
}

void RunRowChunks(std::int64_t rows, int threads, std::int64_t chunkRows,
                  const std::function<void(std::int64_t, std::int64_t)>& job) {
  if (rows <= 0) return;
  if (chunkRows < 1) chunkRows = 1;
  const std::int64_t chunks = (rows + chunkRows - 1) / chunkRows;
  std::atomic<std::int64_t> next{0};
  const int takers = static_cast<int>(std::min<std::int64_t>(std::max(threads, 1), chunks));
  // Each runner gets one "row", which it ignores. It then keeps taking chunk numbers from `next`
  // until they run out, so 10 chunks on 3 runners go to whichever runner is free.
  RunRowSlices(takers, takers, [&](std::int64_t, std::int64_t) {
    for (std::int64_t chunk = next++; chunk < chunks; chunk = next++) {
      const std::int64_t begin = chunk * chunkRows;
      job(begin, std::min(rows, begin + chunkRows));
    }
  });
}

}  // namespace tarsel
