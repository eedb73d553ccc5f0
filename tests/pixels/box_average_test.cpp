#include "pixels/box_average.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "test_support/owned_image.h"

namespace tarsel {
namespace {

using test::OwnedImage;

TEST(BoxAverageSpan, ProportionalBlocksKeptInsideAndNeverEmpty) {
  const struct {
    std::int64_t index, sourceSize, destinationSize;
    SourceSpan span;
  } cases[] = {
      {0, 512, 256, {0, 2}},    {255, 512, 256, {510, 512}},  // 2-pixel blocks
      {0, 5, 2, {0, 2}},        {1, 5, 2, {2, 5}},            // uneven blocks
      {0, 100, 256, {0, 1}},    {3, 100, 256, {1, 2}},        // enlarged: one pixel each
      {255, 100, 256, {99, 100}},
      {0, 1, 256, {0, 1}},      {255, 1, 256, {0, 1}},        // a single source row repeats
      {0, 256, 256, {0, 1}},    {255, 256, 256, {255, 256}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoxAverageSpan(c.index, c.sourceSize, c.destinationSize), c.span)
        << c.index << " of " << c.sourceSize << " -> " << c.destinationSize;
  }
}

// The value of a pixel encodes its position and channel.
float PositionValue(int x, int y, int k) { return static_cast<float>(x) + 1000.0f * static_cast<float>(y) + 0.25f * k; }

TEST(DownscaleByAveraging, SmallerSourceRepeatsPixels) {
  OwnedImage source(100, 80, 3), destination(256, 256, 3);
  source.FillBy(PositionValue);
  ASSERT_TRUE(DownscaleByAveraging(source.buffer, destination.buffer));
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(destination.Pixel(x, y)[k], PositionValue(x * 100 / 256, y * 80 / 256, k)) << x << "," << y;
      }
    }
  }
}

TEST(DownscaleByAveraging, LargerSourceAveragesBlocksOfItsColourChannels) {
  for (int channels : {3, 4}) {
    OwnedImage source(512, 512, channels), destination(256, 256, 3);
    // Alpha values far off the colours: an alpha leaking into a colour shows.
    source.FillBy([](int x, int y, int k) { return k == 3 ? 1e6f : PositionValue(x, y, k); });
    destination.SparePixel()[0] = 42.0f;
    ASSERT_TRUE(DownscaleByAveraging(source.buffer, destination.buffer));
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        for (int k = 0; k < 3; ++k) {
          // The mean of a 2 × 2 block is its centre position.
          ASSERT_FLOAT_EQ(destination.Pixel(x, y)[k], PositionValue(2 * x, 2 * y, k) + 0.5f + 500.0f)
              << channels << " channels, " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(destination.SparePixel()[0], 42.0f);
  }
}

TEST(DownscaleByAveraging, RefusesImagesItCannotFill) {
  OwnedImage rgb(8, 8, 3), rgba(8, 8, 4), grey(8, 8, 1);
  ImageBuffer empty;
  EXPECT_FALSE(DownscaleByAveraging(grey.buffer, rgb.buffer));
  EXPECT_FALSE(DownscaleByAveraging(rgb.buffer, rgba.buffer));
  EXPECT_FALSE(DownscaleByAveraging(empty, rgb.buffer));
  EXPECT_FALSE(DownscaleByAveraging(rgb.buffer, empty));
}

TEST(AverageBoxRow, EightBitSamplesRoundToNearestWhereFloatsKeepTheMean) {
  // One destination pixel over a box of one row of the given samples.
  const struct {
    std::vector<std::uint8_t> samples;
    std::uint8_t rounded;
    float mean;
  } cases[] = {
      {{1, 2}, 2, 1.5f},         // a half goes up
      {{0, 255}, 128, 127.5f},   // no overflow of the sum
      {{1, 1, 1, 2}, 1, 1.25f},  // below a half goes down
      {{1, 2, 2, 2}, 2, 1.75f},
      {{200}, 200, 200.0f},      // a box of one pixel copies it
  };
  for (const auto& c : cases) {
    const auto count = static_cast<std::int64_t>(c.samples.size());
    const SourceSpan box{0, count};
    std::uint8_t byte = 0;
    AverageBoxRow(BoxRows<std::uint8_t>{c.samples.data(), count, 1, 1, 1}, &box, 1, &byte, 1);
    EXPECT_EQ(byte, c.rounded) << c.mean;
    const std::vector<float> floats(c.samples.begin(), c.samples.end());
    float mean = 0.0f;
    AverageBoxRow(BoxRows<float>{floats.data(), count, 1, 1, 1}, &box, 1, &mean, 1);
    EXPECT_FLOAT_EQ(mean, c.mean);
  }
}

TEST(AverageBoxRow, AveragesItsChannelsOverRowsAndColumnsAndWritesNothingElse) {
  // Two rows of three 4-sample pixels, a row pitch of 14 samples (two left
  // over at each row's end); the fourth sample of each pixel is not averaged.
  const std::vector<std::uint8_t> source = {
      10, 20, 30, 99, 11, 21, 31, 99, 50, 60, 70, 99, 77, 77,  //
      12, 22, 32, 99, 13, 23, 33, 99, 52, 62, 72, 99, 77, 77,  //
  };
  const SourceSpan columns[] = {{0, 2}, {2, 3}};
  std::vector<std::uint8_t> out(8, 7);
  AverageBoxRow(BoxRows<std::uint8_t>{source.data(), 14, 2, 4, 3}, columns, 2, out.data(), 4);
  const std::vector<std::uint8_t> expected = {12, 22, 32, 7, 51, 61, 71, 7};
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace tarsel
