/*
 * Tests the conversion of a photo into a smaller display picture. ComputeDisplaySize scales the
 * longer side down to at most 3000 pixels and keeps each side at least 1. MakeDisplayImage fills a
 * 4-channel display image from a 3- or 4-channel source, copying pixels at the same size and
 * box-averaging them when smaller, and setting alpha to 1 when the source has none.
 * CopyImageConvertChannels copies colours between 3- and 4-channel images of equal size.
 * PaintedImage allocates a test picture and fills it from a function of position and channel.
 */
#include "pixels/display_image.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarsel {
namespace {

// A picture of the test, filled by position.
struct PaintedImage {
  // A failed allocation marks the test failed through EXPECT_TRUE, but construction still goes on.
  PaintedImage(int width, int height, int channels) { EXPECT_TRUE(image.Allocate(width, height, channels)); }
  void Fill(const std::function<float(int x, int y, int channel)>& value) {
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        for (int c = 0; c < image.channels; ++c) At(x, y, c) = value(x, y, c);
  }
  // Pixels are stored row-major with channels interleaved, and y is widened to 64 bits before
  // multiplying. For example, (1, 1, 2) in a 3 × 2 × 4 image is (1 × 3 + 1) × 4 + 2 = 18.
  float& At(int x, int y, int c) {
    return image.data[(static_cast<std::int64_t>(y) * image.width + x) * image.channels + c];
  }
  OwnedImage image;
};

TEST(DisplaySize, LongerSideAtMost3000AndNeverEmpty) {
  struct Case {
    int width, height;
    DisplaySize expected;
  };
  // The scale factor is 3000 over the longer side, applied to both sides and truncated. An empty 0
  // × 0 input still gives a 1 × 1 picture at scale 1.
  const Case cases[] = {
      {3000, 2000, {3000, 2000, 1.0f}},
      {6000, 4000, {3000, 2000, 0.5f}},
      {4000, 6000, {2000, 3000, 0.5f}},
      {4001, 3, {3000, 2, 3000.0f / 4001.0f}},  // 3 × 0.7498 truncates to 2
      {3001, 1, {3000, 1, 3000.0f / 3001.0f}},  // 0.9997 would truncate to 0
      {1, 1, {1, 1, 1.0f}},
      {0, 0, {1, 1, 1.0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeDisplaySize(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

TEST(MakeDisplayImage, SameSizeCopiesColoursWithOpaqueOrKeptAlpha) {
  PaintedImage rgb(3, 2, 3), rgba(3, 2, 4), display(3, 2, 4);
  // Each pixel gets a distinct value per channel, so a swapped or shifted channel would show.
  rgb.Fill([](int x, int y, int c) { return 0.1f * static_cast<float>(x + 3 * y) + 0.01f * static_cast<float>(c); });
  ASSERT_TRUE(MakeDisplayImage(rgb.image, display.image));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(display.At(x, y, c), rgb.At(x, y, c));
      EXPECT_EQ(display.At(x, y, 3), 1.0f);
    }

  // Alpha varies with x, so a kept alpha can be told apart from the opaque 1 written for an RGB
  // source.
  rgba.Fill([](int x, int, int c) { return c == 3 ? 0.25f * static_cast<float>(x) : 0.5f; });
  ASSERT_TRUE(MakeDisplayImage(rgba.image, display.image));
  // x = 2 gives alpha 0.25 × 2.
  EXPECT_EQ(display.At(2, 1, 3), 0.5f);
  EXPECT_EQ(display.At(0, 0, 3), 0.0f);
}

TEST(MakeDisplayImage, BoxAverageOfTheSourcePixelsUnderEachDisplayPixel) {
  PaintedImage source(4, 2, 3), display(2, 1, 4);
  source.Fill([](int x, int y, int c) { return c == 0 ? static_cast<float>(x + 4 * y) : 0.0f; });
  ASSERT_TRUE(MakeDisplayImage(source.image, display.image));
  // Display pixel 0 covers source columns 0–1 of both rows, whose red values x + 4y are 0, 1, 4
  // and 5.
  EXPECT_FLOAT_EQ(display.At(0, 0, 0), (0 + 1 + 4 + 5) / 4.0f);
  EXPECT_FLOAT_EQ(display.At(1, 0, 0), (2 + 3 + 6 + 7) / 4.0f);
  EXPECT_EQ(display.At(1, 0, 3), 1.0f);
}

TEST(MakeDisplayImage, WideSliverKeepsEveryRowAndWritesOnlyItsOwnPixels) {
  // The size is 3000 × 2, so the three source rows split unevenly between the two display rows.
  const DisplaySize size = ComputeDisplaySize(4001, 3);
  PaintedImage source(4001, 3, 3);
  source.Fill([](int, int y, int) { return static_cast<float>(y); });
  PaintedImage display(size.width, size.height, 4);
  // The layout's spare pixel after the picture must stay as it was.
  float* spare = display.image.data + static_cast<std::int64_t>(size.width) * size.height * 4;
  spare[0] = 42.0f;
  ASSERT_TRUE(MakeDisplayImage(source.image, display.image));
  EXPECT_EQ(spare[0], 42.0f);
  for (int x = 0; x < size.width; ++x) {
    ASSERT_FLOAT_EQ(display.At(x, 0, 0), 0.0f) << x;  // source row 0 alone (0 × 3 / 2 .. 1 × 3 / 2)
    ASSERT_FLOAT_EQ(display.At(x, 1, 0), 1.5f) << x;  // source rows 1 and 2
  }
}

TEST(MakeDisplayImage, ThreadCountDoesNotChangeTheResult) {
  // Sizes that share no factor give uneven boxes and an unequal split of rows across 16 threads.
  PaintedImage source(997, 613, 4), one(311, 173, 4), many(311, 173, 4);
  source.Fill([](int x, int y, int c) { return static_cast<float>((x * 7 + y * 13 + c * 3) % 101) / 100.0f; });
  ASSERT_TRUE(MakeDisplayImage(source.image, one.image, 1));
  ASSERT_TRUE(MakeDisplayImage(source.image, many.image, 16));
  for (int y = 0; y < 173; ++y)
    for (int x = 0; x < 311; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(one.At(x, y, c), many.At(x, y, c));
}

TEST(MakeDisplayImage, RefusesWhatItCannotConvert) {
  PaintedImage grey(4, 4, 1), rgb(4, 4, 3), display(2, 2, 4), rgbDisplay(2, 2, 3);
  EXPECT_FALSE(MakeDisplayImage(grey.image, display.image));
  EXPECT_FALSE(MakeDisplayImage(rgb.image, rgbDisplay.image));
  ImageBuffer empty;
  EXPECT_FALSE(MakeDisplayImage(empty, display.image));
  EXPECT_FALSE(MakeDisplayImage(rgb.image, empty));
}

TEST(CopyImageConvertChannels, BetweenThreeAndFourChannels) {
  PaintedImage rgba(2, 2, 4), rgb(2, 2, 3), back(2, 2, 4), other(3, 2, 3);
  rgba.Fill([](int x, int y, int c) { return static_cast<float>(x + 2 * y) + 0.1f * static_cast<float>(c); });
  ASSERT_TRUE(CopyImageConvertChannels(rgb.image, rgba.image));
  EXPECT_FLOAT_EQ(rgb.At(1, 1, 2), 3.2f);
  back.Fill([](int, int, int) { return -1.0f; });
  ASSERT_TRUE(CopyImageConvertChannels(back.image, rgb.image));
  EXPECT_FLOAT_EQ(back.At(1, 0, 1), 1.1f);
  EXPECT_EQ(back.At(1, 0, 3), -1.0f);  // the destination's alpha is left alone
  EXPECT_FALSE(CopyImageConvertChannels(other.image, rgba.image));
  // The image is passed as both source and destination.
  ASSERT_TRUE(CopyImageConvertChannels(rgb.image, rgb.image));  // the same image: nothing to do
}

}  // namespace
}  // namespace tarsel
