// The program's one way of spreading a pixel job over threads: the rows
// [0, rows) are cut into contiguous slices, each slice runs on a thread of
// its own, and the call returns when every slice has finished. Colour
// transforms, the darken blend, the mask preview and the box average all use
// it; a "row" is whatever unit the job counts (image rows or pixels).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tarsel {

struct RowSlice {
  std::int64_t begin = 0;  // first row of the slice
  std::int64_t end = 0;    // one past its last row
  bool operator==(const RowSlice&) const = default;
};

// The slices that RunRowSlices makes: `threads` slices of ceil(rows / threads)
// rows each, the last ones shorter or left out when they would be empty, so
// an image of fewer rows than threads gets one row per slice.
std::vector<RowSlice> SplitRows(std::int64_t rows, int threads);

// Runs job(begin, end) for every slice of SplitRows(rows, threads), each on a
// thread of the worker pool of its own, and returns when every slice has
// ended. A single slice runs on the calling thread. When no pool thread can be
// had (the pool's budget is busy, or a thread cannot be started), the slices
// without one run on the calling thread instead, so the work is always done.
// An exception thrown by a job is passed on to the caller after every slice
// has ended.
void RunRowSlices(std::int64_t rows, int threads, const std::function<void(std::int64_t begin, std::int64_t end)>& job);

// As RunRowSlices, but the rows go out in chunks of `chunkRows` (the last one
// shorter) to up to `threads` threads, each taking the next chunk when it has
// finished one: a thread that shares its core with another program takes
// fewer chunks instead of holding up the whole call. Every row runs exactly
// once, each chunk in one call of `job`; a thread's chunks come in ascending
// order.
void RunRowChunks(std::int64_t rows, int threads, std::int64_t chunkRows,
                  const std::function<void(std::int64_t begin, std::int64_t end)>& job);

}  // namespace tarsel
