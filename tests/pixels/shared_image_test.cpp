#include "pixels/shared_image.h"

#include <gtest/gtest.h>

#include <utility>

#include "pixels/pixel_memory.h"

namespace tarsel {
namespace {

// The result and a save's output reading it: whichever lets go first, the
// block stays for the other and goes with the last.
TEST(SharedImage, TheBlockGoesWithItsLastHolder) {
  for (const bool resultFirst : {true, false}) {
    const std::int64_t before = PixelBlockBytesInUse();
    SharedImage result;
    ASSERT_TRUE(result.Allocate(4, 3, 3));
    result.Pixels().data[0] = 0.25f;
    SharedImage output = result.Share();
    EXPECT_EQ(output->data, result->data);
    EXPECT_TRUE(output.SharedWithOthers());
    (resultFirst ? result : output).Release();
    SharedImage& left = resultFirst ? output : result;
    EXPECT_FALSE(left.SharedWithOthers());
    ASSERT_NE(left->data, nullptr);
    EXPECT_EQ(left->data[0], 0.25f);  // AddressSanitizer watches the read
    EXPECT_GT(PixelBlockBytesInUse(), before);
    left.Release();
    EXPECT_EQ(left->data, nullptr);
    EXPECT_EQ(PixelBlockBytesInUse(), before);
  }
}

// The next photo's result while a save still reads this one's: a block of
// its own, never the shared one written over; alone, the holder reuses its
// block as ImageBuffer::Allocate does.
TEST(SharedImage, AllocatingNeverWritesIntoABlockAnotherHolderReads) {
  SharedImage result;
  ASSERT_TRUE(result.Allocate(4, 3, 3));
  const float* const first = result->data;
  ASSERT_TRUE(result.Allocate(4, 3, 3));
  EXPECT_EQ(result->data, first);

  result.Pixels().data[0] = 0.5f;
  const SharedImage output = result.Share();
  ASSERT_TRUE(result.Allocate(4, 3, 3));
  EXPECT_NE(result->data, first);
  EXPECT_FALSE(result.SharedWithOthers());
  EXPECT_EQ(output->data, first);
  EXPECT_EQ(output->data[0], 0.5f);

  EXPECT_FALSE(result.Allocate(-1, 3, 3));
  EXPECT_EQ(result->data, nullptr);
  EXPECT_EQ(output->data, first);
}

TEST(SharedImage, TakeGivesTheBlockOnlyWhenNoOtherHolderHasIt) {
  SharedImage result;
  ASSERT_TRUE(result.Allocate(2, 2, 3));
  const float* const block = result->data;
  SharedImage output = result.Share();
  EXPECT_EQ(result.Take().data, nullptr);  // the output keeps it
  EXPECT_EQ(output->data, block);
  OwnedImage taken = output.Take();
  EXPECT_EQ(taken.data, block);
  EXPECT_EQ(taken.width, 2);
  EXPECT_EQ(output->data, nullptr);
}

// A picture blended over the photo's own pixels: the holder takes the
// photo's block and gives back its own, unless another holder keeps that.
TEST(SharedImage, ExchangeHoldsTheGivenBlockAndReturnsItsOwn) {
  SharedImage result;
  ASSERT_TRUE(result.Allocate(2, 2, 3));
  const float* const own = result->data;
  OwnedImage photo(2, 2, 3);
  const float* const photoBlock = photo.data;
  OwnedImage returned = result.Exchange(std::move(photo));
  EXPECT_EQ(result->data, photoBlock);
  EXPECT_EQ(returned.data, own);

  const SharedImage output = result.Share();
  OwnedImage next(2, 2, 3);
  EXPECT_EQ(result.Exchange(std::move(next)).data, nullptr);
  EXPECT_EQ(output->data, photoBlock);
  EXPECT_NE(result->data, photoBlock);

  SharedImage empty;
  EXPECT_EQ(empty.Exchange(OwnedImage(1, 1, 3)).data, nullptr);
  EXPECT_EQ(empty->width, 1);
}

TEST(SharedImage, AnEmptyHolderShowsAnEmptyRecord) {
  SharedImage none;
  EXPECT_FALSE(none->HasPixels());
  EXPECT_EQ(none.Pixels().data, nullptr);
  EXPECT_FALSE(none.SharedWithOthers());
  EXPECT_EQ(none.Take().data, nullptr);
  none.LeaveToExit();
}

}  // namespace
}  // namespace tarsel
