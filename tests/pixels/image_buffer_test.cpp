#include "pixels/image_buffer.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tarsel {
namespace {

// Fills every value of the picture with its index, so moves are visible.
void FillWithIndices(ImageBuffer& buffer) {
  for (std::int64_t i = 0; i < buffer.ValueCount(); ++i) buffer.data[i] = static_cast<float>(i);
}

template <typename Image, typename = void>
struct CanFreeByHand : std::false_type {};
template <typename Image>
struct CanFreeByHand<Image, std::void_t<decltype(std::declval<Image&>().FreeData())>> : std::true_type {};
template <typename Image, typename = void>
struct CanAllocate : std::false_type {};
template <typename Image>
struct CanAllocate<Image, std::void_t<decltype(std::declval<Image&>().Allocate(1, 1, 3))>> : std::true_type {};

// A copy of the record only looks at the pixels: nothing but the one image
// that owns them can free them, and no record is taken of an image that is
// about to go (it would point at freed pixels).
TEST(ImageBuffer, OnlyTheOwningImageFreesItsPixels) {
  EXPECT_FALSE(CanFreeByHand<ImageBuffer>::value);
  EXPECT_FALSE(CanFreeByHand<OwnedImage>::value);
  EXPECT_FALSE(CanAllocate<ImageBuffer>::value);
  EXPECT_TRUE(CanAllocate<OwnedImage>::value);
  EXPECT_TRUE(std::is_copy_constructible_v<ImageBuffer>);
  EXPECT_FALSE((std::is_constructible_v<ImageBuffer, OwnedImage&&>));
  EXPECT_FALSE((std::is_assignable_v<ImageBuffer&, OwnedImage&&>));
  EXPECT_FALSE(std::is_copy_constructible_v<OwnedImage>);
  EXPECT_FALSE(std::is_copy_assignable_v<OwnedImage>);
  EXPECT_TRUE(std::is_nothrow_move_constructible_v<OwnedImage>);

  OwnedImage owner(3, 2, 3);
  FillWithIndices(owner);
  const ImageBuffer look = owner;
  OwnedImage next(std::move(owner));
  EXPECT_EQ(owner.data, nullptr);
  EXPECT_EQ(owner.width + owner.height + owner.channels, 0);
  EXPECT_EQ(next.data, look.data);
  EXPECT_EQ(look.data[look.ValueCount() - 1], static_cast<float>(look.ValueCount() - 1));  // still the owner's
}

TEST(ImageBuffer, AllocateStoresSizesAndFreesThePreviousBlock) {
  OwnedImage buffer;
  ASSERT_TRUE(buffer.Allocate(4, 3, 3));
  EXPECT_EQ(buffer.width, 4);
  EXPECT_EQ(buffer.height, 3);
  EXPECT_EQ(buffer.channels, 3);
  // The block holds one extra pixel: writing it must be valid (checked by the sanitizer build).
  buffer.data[3 * (4 * 3 + 1) - 1] = 1.0f;
  ASSERT_TRUE(buffer.AllocateWithSpare(2, 2, 1, 1));
  buffer.data[1 * (2 * 2 + 1) + 1 - 1] = 1.0f;  // the spare pixel
  EXPECT_EQ(buffer.channels, 1);
  buffer = OwnedImage();
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.width + buffer.height + buffer.channels, 0);
}

TEST(ImageBuffer, AllocateKeepsABlockOfAFittingSizeOnly) {
  OwnedImage buffer;
  ASSERT_TRUE(buffer.Allocate(300, 200, 3));
  float* block = buffer.data;
  ASSERT_TRUE(buffer.Allocate(200, 300, 3));  // the same size turned
  EXPECT_EQ(buffer.data, block);
  EXPECT_EQ(buffer.width, 200);
  ASSERT_TRUE(buffer.Allocate(250, 200, 3));  // a little smaller
  EXPECT_EQ(buffer.data, block);
  buffer.data[3 * (250 * 200 + 1) - 1] = 1.0f;
  // Far smaller: a block of its own size, not the large one kept.
  ASSERT_TRUE(buffer.Allocate(100, 100, 3));
  EXPECT_LT(malloc_usable_size(buffer.data), 2 * 3 * (100 * 100 + 1) * sizeof(float));
  ASSERT_TRUE(buffer.Allocate(300, 200, 4));  // larger: a new block
  EXPECT_GE(malloc_usable_size(buffer.data), 4 * (300 * 200 + 1) * sizeof(float));
  buffer.data[4 * (300 * 200 + 1) - 1] = 1.0f;
}

TEST(ImageBuffer, ImpossibleRequestsFailLikeAnAllocationFailure) {
  struct Case {
    std::int32_t width, height, channels;
  };
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  for (const Case& c : {Case{big, big, 4}, Case{-1, 5, 3}, Case{5, -1, 3}, Case{5, 5, -1}, Case{big, big, big}}) {
    OwnedImage buffer;
    ASSERT_TRUE(buffer.Allocate(2, 2, 3));
    EXPECT_FALSE(buffer.Allocate(c.width, c.height, c.channels)) << c.width << "x" << c.height << "x" << c.channels;
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.width + buffer.height + buffer.channels, 0);
    EXPECT_THROW(OwnedImage(c.width, c.height, c.channels), std::bad_alloc);
  }
  EXPECT_EQ(ImageBlockFloatCount(2, 2, 3, 0), 15);
  EXPECT_EQ(ImageBlockFloatCount(2, 2, 1, 1), 6);
  EXPECT_EQ(ImageBlockFloatCount(big, big, big, big), -1);
}

TEST(ImageBuffer, ConvertToRgbReplicatesGreyAndDropsAlpha) {
  OwnedImage grey(2, 2, 1);
  FillWithIndices(grey);
  ASSERT_TRUE(grey.ConvertToRgb());
  EXPECT_EQ(grey.channels, 3);
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(grey.data[p * 3 + k], static_cast<float>(p));
  grey.data[3 * 5 - 1] = 0.0f;  // 3 × (2 × 2 + 1) floats allocated

  OwnedImage rgba(3, 1, 4);
  FillWithIndices(rgba);
  ASSERT_TRUE(rgba.ConvertToRgb());
  const float expected[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rgba.data[i], expected[i]);
}

TEST(ImageBuffer, ConvertToRgbKeepsAThreeChannelBlock) {
  OwnedImage rgb(2, 2, 3);
  float* block = rgb.data;
  EXPECT_TRUE(rgb.ConvertToRgb());
  EXPECT_EQ(rgb.data, block);
}

TEST(ImageBuffer, UnsupportedChannelCountsRaiseTheConversionError) {
  OwnedImage two(2, 2, 2);
  try {
    const OwnedImage copy = two.CopyAsRgb();
    FAIL() << "no error raised";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Can't convert image to RGB - unsupported number of channels: 2");
  }
  // The record is left as it was, not emptied or freed.
  EXPECT_THROW(two.ConvertToRgb(), std::runtime_error);
  EXPECT_EQ(two.channels, 2);
  EXPECT_NE(two.data, nullptr);
}

TEST(ImageBuffer, CopyAsRgbLeavesTheSourceUnchanged) {
  for (int channels : {1, 3, 4}) {
    OwnedImage source(3, 2, channels);
    FillWithIndices(source);
    OwnedImage copy = source.CopyAsRgb();
    ASSERT_EQ(copy.channels, 3);
    ASSERT_NE(copy.data, source.data);
    for (int p = 0; p < 6; ++p)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(copy.data[p * 3 + k], static_cast<float>(p * channels + (channels == 1 ? 0 : k))) << channels;
    EXPECT_EQ(source.channels, channels);
    EXPECT_EQ(source.data[source.ValueCount() - 1], static_cast<float>(source.ValueCount() - 1));
  }
}

}  // namespace
}  // namespace tarsel
