// Rows of a smaller picture made from a source picture that is still being
// written band by band on several threads (a photo as it decodes): each
// destination row, which averages a block of source rows (BoxAverageSpan),
// is made as soon as the last of those rows is in place, on the thread that
// put it there, instead of in another pass over the whole source afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarsel {

class RowsFollowingSource {
 public:
  // Makes destination row `row`; it may run on any thread, several rows at once.
  using RowJob = std::function<void(std::int64_t row)>;

  // `destinationRows` rows made by `make` from a source of `sourceRows` rows
  // (both at least 1).
  RowsFollowingSource(std::int64_t sourceRows, std::int64_t destinationRows, RowJob make);
  RowsFollowingSource(const RowsFollowingSource&) = delete;
  RowsFollowingSource& operator=(const RowsFollowingSource&) = delete;

  // Any thread: source rows [begin, end) hold their final values (each source
  // row is given once). Makes, on the calling thread, the destination rows
  // whose source rows are now all in place.
  void SourceRowsReady(std::int64_t begin, std::int64_t end);

  // Once the source is written: makes every row not made yet (all of them
  // for a source written in columns, of which no row is whole before the
  // end) on up to `threads` threads of the pool.
  void Finish(int threads);

 private:
  std::int64_t sourceRows_;
  std::int64_t destinationRows_;
  RowJob make_;
  // Per destination row: the source rows it still waits for; 0 once made.
  std::unique_ptr<std::atomic<std::int64_t>[]> missing_;
};

}  // namespace tarsel
