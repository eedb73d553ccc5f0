#include "pixels/rows_following_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "pixels/box_average.h"

namespace tarsel {
namespace {

// One run on the calling thread: the source arrives in `bands` of rows (in
// the order given); every destination row records, when it is made, whether
// all its source rows were in place and after which band it came.
struct FollowRun {
  std::vector<int> madeCount;
  std::vector<int> madeAfterBand;  // -1: made by Finish
  bool madeTooEarly = false;
};

FollowRun Follow(std::int64_t sourceRows, std::int64_t destinationRows,
                 const std::vector<std::pair<std::int64_t, std::int64_t>>& bands, std::size_t bandsBeforeFinish) {
  FollowRun run;
  run.madeCount.assign(static_cast<std::size_t>(destinationRows), 0);
  run.madeAfterBand.assign(static_cast<std::size_t>(destinationRows), -2);
  std::vector<bool> inPlace(static_cast<std::size_t>(sourceRows), false);
  int band = -1;
  RowsFollowingSource rows(sourceRows, destinationRows, [&](std::int64_t row) {
    const SourceSpan span = BoxAverageSpan(row, sourceRows, destinationRows);
    for (std::int64_t y = span.begin; y < span.end; ++y) run.madeTooEarly |= !inPlace[static_cast<std::size_t>(y)];
    ++run.madeCount[static_cast<std::size_t>(row)];
    run.madeAfterBand[static_cast<std::size_t>(row)] = band;
  });
  for (std::size_t b = 0; b < bands.size(); ++b) {
    for (std::int64_t y = bands[b].first; y < bands[b].second; ++y) inPlace[static_cast<std::size_t>(y)] = true;
    if (b >= bandsBeforeFinish) continue;  // written, but not told: the source's columns, say
    band = static_cast<int>(b);
    rows.SourceRowsReady(bands[b].first, bands[b].second);
  }
  band = -1;
  rows.Finish(1);  // the record is not shared between threads (see the threads tests)
  return run;
}

// Bands of `size` rows from the top down, or from the bottom up (a photo
// decoded upside down into its upright picture).
std::vector<std::pair<std::int64_t, std::int64_t>> Bands(std::int64_t rows, std::int64_t size, bool bottomUp) {
  std::vector<std::pair<std::int64_t, std::int64_t>> bands;
  for (std::int64_t y = 0; y < rows; y += size) {
    const std::int64_t end = std::min(rows, y + size);
    bands.push_back(bottomUp ? std::pair{rows - end, rows - y} : std::pair{y, end});
  }
  return bands;
}

TEST(RowsFollowingSource, EachRowIsMadeOnceAsSoonAsItsSourceRowsAreAllIn) {
  struct Case {
    const char* what;
    std::int64_t sourceRows, destinationRows, bandRows;
    bool bottomUp;
  };
  const Case cases[] = {
      {"halved, top down", 4000, 2000, 16, false},
      {"a third, bands across the blocks", 100, 33, 7, false},
      {"reduced, bottom up", 4000, 256, 16, true},
      {"the same size", 50, 50, 16, false},
      {"enlarged, blocks sharing rows", 3, 7, 1, false},
      {"one band", 10, 4, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bands = Bands(c.sourceRows, c.bandRows, c.bottomUp);
    const FollowRun run = Follow(c.sourceRows, c.destinationRows, bands, bands.size());
    EXPECT_FALSE(run.madeTooEarly);
    EXPECT_EQ(run.madeCount, std::vector<int>(static_cast<std::size_t>(c.destinationRows), 1));
    // Made by the band that completed it, none left to Finish.
    for (std::int64_t row = 0; row < c.destinationRows; ++row) {
      const SourceSpan span = BoxAverageSpan(row, c.sourceRows, c.destinationRows);
      const std::int64_t lastIn = c.bottomUp ? span.begin : span.end - 1;
      const auto band = std::find_if(bands.begin(), bands.end(),
                                     [&](const auto& b) { return b.first <= lastIn && lastIn < b.second; });
      EXPECT_EQ(run.madeAfterBand[static_cast<std::size_t>(row)], band - bands.begin()) << "row " << row;
    }
  }
}

TEST(RowsFollowingSource, FinishMakesWhatNoBandCompleted) {
  // Half the bands told, the rest written without a word (a source written
  // in columns tells nothing before its end).
  const auto bands = Bands(400, 16, false);
  const FollowRun run = Follow(400, 100, bands, bands.size() / 2);
  EXPECT_FALSE(run.madeTooEarly);
  EXPECT_EQ(run.madeCount, std::vector<int>(100, 1));
  EXPECT_EQ(run.madeAfterBand.front(), 0);
  EXPECT_EQ(run.madeAfterBand.back(), -1);

  const FollowRun untold = Follow(400, 100, bands, 0);
  EXPECT_EQ(untold.madeCount, std::vector<int>(100, 1));
  EXPECT_EQ(untold.madeAfterBand, std::vector<int>(100, -1));
}

}  // namespace
}  // namespace tarsel
