#include "pixels/rows_following_source.h"

#include <algorithm>

#include "pixels/box_average.h"
#include "pixels/parallel_rows.h"

namespace tarsel {

RowsFollowingSource::RowsFollowingSource(std::int64_t sourceRows, std::int64_t destinationRows, RowJob make)
    : sourceRows_(std::max<std::int64_t>(sourceRows, 1)),
      destinationRows_(std::max<std::int64_t>(destinationRows, 0)),
      make_(std::move(make)),
      missing_(new std::atomic<std::int64_t>[static_cast<std::size_t>(destinationRows_)]) {
  for (std::int64_t row = 0; row < destinationRows_; ++row) {
    const SourceSpan span = BoxAverageSpan(row, sourceRows_, destinationRows_);
    missing_[row].store(span.end - span.begin, std::memory_order_relaxed);
  }
}

void RowsFollowingSource::SourceRowsReady(std::int64_t begin, std::int64_t end) {
  begin = std::max<std::int64_t>(begin, 0);
  end = std::min(end, sourceRows_);
  if (begin >= end || destinationRows_ == 0) return;
  // The spans' bounds grow with the row: the first row whose span reaches
  // past `begin`, by bisection, then on while the spans start before `end`.
  std::int64_t low = 0, high = destinationRows_;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (BoxAverageSpan(middle, sourceRows_, destinationRows_).end <= begin)
      low = middle + 1;
    else
      high = middle;
  }
  for (std::int64_t row = low; row < destinationRows_; ++row) {
    const SourceSpan span = BoxAverageSpan(row, sourceRows_, destinationRows_);
    if (span.begin >= end) break;
    const std::int64_t arrived = std::min(end, span.end) - std::max(begin, span.begin);
    // Whoever brings a row's last source rows makes it; acquire-release, so
    // that it sees the rows the other threads wrote.
    if (arrived > 0 && missing_[row].fetch_sub(arrived, std::memory_order_acq_rel) == arrived) make_(row);
  }
}

void RowsFollowingSource::Finish(int threads) {
  RunRowSlices(destinationRows_, threads, [&](std::int64_t first, std::int64_t end) {
    for (std::int64_t row = first; row < end; ++row) {
      if (missing_[row].exchange(0, std::memory_order_acq_rel) > 0) make_(row);
    }
  });
}

}  // namespace tarsel
