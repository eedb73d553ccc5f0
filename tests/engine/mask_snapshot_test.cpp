// The worker's copy of the mask: whole at first and after a fill, then only
// the rows that writers marked.
#include "engine/mask_snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarsel {
namespace {

std::vector<std::uint8_t> Copy(const std::uint8_t* bytes, std::size_t size) { return {bytes, bytes + size}; }

TEST(MaskSnapshot, CopiesWhatWasMarkedAndWholeWhenNew) {
  const int width = 4, height = 3;
  std::vector<std::uint8_t> mask(width * height, 255);
  MaskSnapshot snapshot;
  EXPECT_EQ(Copy(snapshot.Take(mask, width), mask.size()), mask);

  // Row 1 written and marked; row 2 written behind the snapshot's back (as
  // no writer may) shows that only marked rows are copied.
  {
    auto lock = snapshot.Lock();
    mask[1 * width + 2] = 7;
    mask[2 * width + 0] = 9;
    snapshot.MarkRows(1, 2);
  }
  std::vector<std::uint8_t> expected(width * height, 255);
  expected[1 * width + 2] = 7;
  EXPECT_EQ(Copy(snapshot.Take(mask, width), mask.size()), expected);

  // Nothing marked: the copy stays as it was.
  mask[0] = 1;
  EXPECT_EQ(Copy(snapshot.Take(mask, width), mask.size()), expected);

  // A fill marks everything.
  {
    auto lock = snapshot.Lock();
    snapshot.MarkAll();
  }
  EXPECT_EQ(Copy(snapshot.Take(mask, width), mask.size()), mask);

  // A mask of another size (the next photo) is copied whole.
  std::vector<std::uint8_t> next(2 * 2, 42);
  EXPECT_EQ(Copy(snapshot.Take(next, 2), next.size()), next);

  // After a release the next mask is copied whole even at the same size.
  snapshot.Release();
  std::vector<std::uint8_t> same(2 * 2, 3);
  EXPECT_EQ(Copy(snapshot.Take(same, 2), same.size()), same);
}

TEST(MaskSnapshot, MarkedRangesGrowToCoverEveryMark) {
  const int width = 2;
  std::vector<std::uint8_t> mask(width * 6, 0);
  MaskSnapshot snapshot;
  snapshot.Take(mask, width);
  {
    auto lock = snapshot.Lock();
    mask[0] = 1;
    mask[5 * width] = 2;
    snapshot.MarkRows(5, 6);
    snapshot.MarkRows(0, 1);
    snapshot.MarkRows(3, 3);  // empty
  }
  const std::uint8_t* copy = snapshot.Take(mask, width);
  EXPECT_EQ(copy[0], 1);
  EXPECT_EQ(copy[5 * width], 2);
}

// Where nothing paints the mask (the command line), a pass reads the mask
// itself; what was made from it is still known to be stale when it changes.
TEST(MaskSnapshot, InPlaceHandsOutTheMaskAndStillCountsItsChanges) {
  const int width = 3;
  std::vector<std::uint8_t> mask(width * 2, 255);
  MaskSnapshot snapshot;
  snapshot.Take(mask, width);  // a copy from before
  snapshot.ReadInPlace();
  const std::uint64_t first = snapshot.Generation();
  EXPECT_EQ(snapshot.Take(mask, width), mask.data());
  const std::uint64_t taken = snapshot.Generation();
  EXPECT_NE(taken, first) << "the mask read in place is not the copy before it";
  EXPECT_EQ(snapshot.Take(mask, width), mask.data());
  EXPECT_EQ(snapshot.Generation(), taken) << "nothing changed";

  {
    auto lock = snapshot.Lock();
    mask[width] = 0;
    snapshot.MarkRows(1, 2);
  }
  EXPECT_EQ(snapshot.Take(mask, width), mask.data());
  EXPECT_NE(snapshot.Generation(), taken) << "a marked row makes what was blended stale";

  std::vector<std::uint8_t> next(width * 5, 0);  // the next photo's mask
  const std::uint64_t before = snapshot.Generation();
  EXPECT_EQ(snapshot.Take(next, width), next.data());
  EXPECT_NE(snapshot.Generation(), before);
}

}  // namespace
}  // namespace tarsel
