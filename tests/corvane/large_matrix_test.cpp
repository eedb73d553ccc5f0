#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "large_matrix.h"
#include "result_memory.h"

namespace tarsel::test {
namespace {

// Whether each page of `bytes` from `start` is in memory.
std::vector<bool> PagesInMemory(const void* start, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> states((bytes + page - 1) / page);
  EXPECT_EQ(mincore(const_cast<void*>(start), bytes, states.data()), 0);
  std::vector<bool> inMemory;
  for (unsigned char state : states) inMemory.push_back((state & 1) != 0);
  return inMemory;
}

// Rows let go leave memory in whole huge-page-sized blocks from the top; the
// rows below keep their values; letting fewer rows go later changes nothing;
// the last row takes all; and a matrix shaped again on the same block may be
// let go from the top once more.
TEST(CorvaneLargeMatrix, RowsLetGoLeaveMemoryAndTheRestKeepsItsValues) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t unit = corvane::kResultBlockAlignment;
  const int rows = 8, cols = static_cast<int>(unit / sizeof(float) * 5 / 16);  // rows of 5/16 of a unit
  corvane::LargeMatrix matrix;
  for (int shaping = 0; shaping < 2; ++shaping) {
    SCOPED_TRACE(shaping == 0 ? "first shaping" : "shaped again");
    cv::Mat& floats = matrix.Shape(rows, cols, CV_32FC1);
    for (int y = 0; y < rows; ++y) floats.row(y).setTo(float(y + 1));
    const std::size_t bytes = floats.step[0] * rows;
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(floats.data) % page, 0u);

    matrix.LetRowsGo(2);  // 5/8 of a unit: nothing yet
    for (bool resident : PagesInMemory(floats.data, bytes)) ASSERT_TRUE(resident);
    matrix.LetRowsGo(4);  // a unit and a quarter: the first unit
    matrix.LetRowsGo(1);  // fewer than before: nothing more
    const std::vector<bool> inMemory = PagesInMemory(floats.data, bytes);
    for (std::size_t p = 0; p < inMemory.size(); ++p) EXPECT_EQ(inMemory[p], p >= unit / page) << "page " << p;
    for (int y = 4; y < rows; ++y) {
      const float* values = floats.ptr<float>(y);
      for (int x = 0; x < cols; ++x) ASSERT_EQ(values[x], float(y + 1)) << "row " << y << " column " << x;
    }

    matrix.LetRowsGo(rows + 10);  // past the end: every row
    for (bool resident : PagesInMemory(floats.data, bytes)) EXPECT_FALSE(resident);
  }
  matrix.Release();
  matrix.LetRowsGo(3);  // nothing shaped: nothing to let go
}

}  // namespace
}  // namespace tarsel::test
