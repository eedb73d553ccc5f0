// Rows made from a source written band by band on several threads (a photo's
// display picture as the photo decodes): every destination row is made once,
// from source rows that another thread wrote, and Finish on the pool's
// threads makes what no band completed.
#include "pixels/rows_following_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "pixels/box_average.h"
#include "pixels/parallel_rows.h"

namespace tarsel {
namespace {

TEST(RowsFollowingSourceThreads, RowsMadeOnceFromWhatOtherThreadsWrote) {
  constexpr std::int64_t kSourceRows = 3000, kDestinationRows = 700, kBandRows = 16;
  for (const bool toldWhileWriting : {true, false}) {
    SCOPED_TRACE(toldWhileWriting ? "told band by band" : "left to Finish");
    std::vector<std::int64_t> source(kSourceRows, -1);  // plain memory, as a photo's floats
    std::vector<std::int64_t> made(kDestinationRows, 0);
    std::vector<std::atomic<int>> makings(kDestinationRows);
    RowsFollowingSource rows(kSourceRows, kDestinationRows, [&](std::int64_t row) {
      const SourceSpan span = BoxAverageSpan(row, kSourceRows, kDestinationRows);
      std::int64_t sum = 0;
      for (std::int64_t y = span.begin; y < span.end; ++y) sum += source[static_cast<std::size_t>(y)];
      made[static_cast<std::size_t>(row)] = sum;
      makings[static_cast<std::size_t>(row)].fetch_add(1);
    });
    RunRowChunks(kSourceRows, 8, kBandRows, [&](std::int64_t begin, std::int64_t end) {
      for (std::int64_t y = begin; y < end; ++y) source[static_cast<std::size_t>(y)] = y;
      if (toldWhileWriting) rows.SourceRowsReady(begin, end);
    });
    rows.Finish(8);
    for (std::int64_t row = 0; row < kDestinationRows; ++row) {
      const SourceSpan span = BoxAverageSpan(row, kSourceRows, kDestinationRows);
      const std::int64_t expected = (span.begin + span.end - 1) * (span.end - span.begin) / 2;
      ASSERT_EQ(made[static_cast<std::size_t>(row)], expected) << "row " << row;
      ASSERT_EQ(makings[static_cast<std::size_t>(row)].load(), 1) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace tarsel
