/*
 * These tests check conversions between FreeImage bitmaps' pixel bytes and float images. They
 * cover how many channels a bitmap type and depth count as, and how 8-bit, 16-bit and float
 * samples import as floats scaled to 0–1, with optional row turning and row padding. They also
 * cover how floats, clamped and rounded or truncated, export to 8-bit BGR(A) rows whose order is
 * reversed. Whole-row conversions must give the same bytes as converting one value at a time.
 */
#include "imagefiles/pixel_conversion.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pixels/pixel_clamp.h"

namespace tarsel {
namespace {

TEST(ChannelCountOfBitmap, FollowsTypeAndBitsPerPixel) {
  struct Case {
    FREE_IMAGE_TYPE type;
    int bits;
    int channels;
  };
  // One-, four- and sixteen-bit FIT_BITMAP images give −1 channels; 8-, 24- and 32-bit ones give
  // 1, 3 and 4.
  const Case cases[] = {
      {FIT_BITMAP, 1, -1},   {FIT_BITMAP, 4, -1},   {FIT_BITMAP, 8, 1},     {FIT_BITMAP, 16, -1},
      {FIT_BITMAP, 24, 3},   {FIT_BITMAP, 32, 4},   {FIT_UINT16, 16, 1},    {FIT_FLOAT, 32, 1},
      {FIT_UINT32, 32, 1},   {FIT_RGB16, 48, 3},    {FIT_RGBA16, 64, 4},    {FIT_RGBF, 96, 3},
      {FIT_RGBAF, 128, 4},   {FIT_DOUBLE, 64, 4},   {FIT_COMPLEX, 128, 4},
  };
  for (const Case& c : cases) {
    FIBITMAP* bitmap = FreeImage_AllocateT(c.type, 2, 2, c.bits);
    ASSERT_NE(bitmap, nullptr) << c.type << "/" << c.bits;
    EXPECT_EQ(ChannelCountOfBitmap(bitmap), c.channels) << c.type << "/" << c.bits;
    FreeImage_Unload(bitmap);
  }
}

// Two rows of two pixels in memory order; with flip the second memory row
// must come out on top.
TEST(ImportPixels, EightBitSwapsBgrAndFlipsRows) {
  const std::uint8_t bits[] = {
      // memory row 0: two B, G, R, A pixels
      10, 20, 30, 40, 50, 60, 70, 80,
      // memory row 1
      0, 51, 255, 255, 255, 0, 0, 0,
  };
  OwnedImage image(2, 2, 4);
  // With flip set, memory row 1 becomes image row 0, and B, G, R, A turn into R, G, B, A. So (0,
  // 51, 255, 255) opens as 1.0, 0.2, 0, 1.
  ImportPixels(bits, image, 8, 8, 4, 2, 1, 0, true);
  const float top[] = {255 / 255.0f, 51 / 255.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(image.data[i], top[i]) << i;
  // Image row 1 is memory row 0: its first pixel's red (30) lands at index 8 and its alpha (40) at
  // index 11.
  EXPECT_FLOAT_EQ(image.data[8], 30 / 255.0f);
  EXPECT_FLOAT_EQ(image.data[11], 40 / 255.0f);

  // Without flip, memory row 0 stays on top, so the first value is that row's red, 30.
  ImportPixels(bits, image, 8, 0, 4, 2, 1, 0, false);  // pitch 0: packed rows
  EXPECT_FLOAT_EQ(image.data[0], 30 / 255.0f);
}

TEST(ImportPixels, SixteenBitAndGreySourcesAndRowPadding) {
  // 16-bit RGB, one pixel per row, rows padded to 8 bytes.
  std::uint16_t rgb16[8] = {65535, 0, 32768, 0xEEEE, 1, 2, 3, 0xEEEE};
  OwnedImage rgb(1, 2, 3);
  // The 8-byte pitch skips each row's 0xEEEE padding word. The second row therefore starts at the
  // fifth word, and 1 opens as 1/65535.
  ImportPixels(reinterpret_cast<const std::uint8_t*>(rgb16), rgb, 16, 8, 3, 2, 1, 0, false);
  EXPECT_FLOAT_EQ(rgb.data[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb.data[1], 0.0f);
  EXPECT_FLOAT_EQ(rgb.data[2], 32768 / 65535.0f);
  EXPECT_FLOAT_EQ(rgb.data[3], 1 / 65535.0f);

  // One grey channel: each pixel's own value, nothing written past the block.
  const std::uint8_t grey8[] = {0, 255, 51};
  OwnedImage grey(3, 1, 1);
  ImportPixels(grey8, grey, 8, 0, 1, 2, 1, 0, false);
  EXPECT_FLOAT_EQ(grey.data[0], 0.0f);
  EXPECT_FLOAT_EQ(grey.data[1], 1.0f);
  // 51 / 255 is exactly 0.2; the 16-bit 13107 / 65535 below gives the same 0.2.
  EXPECT_FLOAT_EQ(grey.data[2], 0.2f);
  const std::uint16_t grey16[] = {0, 65535, 13107};
  ImportPixels(reinterpret_cast<const std::uint8_t*>(grey16), grey, 16, 0, 1, 2, 1, 0, false);
  EXPECT_FLOAT_EQ(grey.data[2], 0.2f);

  const float floats[] = {0.25f, -1.0f, 7.0f};
  OwnedImage copy(1, 1, 3);
  // 32-bit samples are copied bit for bit, out-of-range −1 and 7 included.
  ImportPixels(reinterpret_cast<const std::uint8_t*>(floats), copy, 32, 0, 3, 2, 1, 0, true);
  EXPECT_EQ(std::memcmp(copy.data, floats, sizeof floats), 0);
}

TEST(PixelClamp, NonFiniteAndOutOfRangeValuesNeverReachAnIntegerConversion) {
  struct Case {
    float value;
    int truncated, rounded, word;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.5 × 255 = 127.5 truncates to 127 and rounds to 128; 0.5 × 65535 gives 32767. 0.999 gives
  // 254.7 (254 or 255) and 65469.5 (65469). NaN and −inf give 0, and inf gives the maximum.
  const Case cases[] = {
      {0.5f, 127, 128, 32767}, {0.0f, 0, 0, 0},         {1.0f, 255, 255, 65535}, {-0.2f, 0, 0, 0},
      {1.7f, 255, 255, 65535}, {inf, 255, 255, 65535},  {-inf, 0, 0, 0},         {nan, 0, 0, 0},
      {1e30f, 255, 255, 65535}, {0.999f, 254, 255, 65469},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToByteTruncated(c.value, 255.0f), c.truncated) << c.value;
    EXPECT_EQ(FloatToByteRounded(c.value, 255.0f), c.rounded) << c.value;
    EXPECT_EQ(FloatToWordTruncated(c.value), c.word) << c.value;
  }
}

TEST(Export, GreyRoundsRgbaTruncatesAndBothTurnRowsOver) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Two rows of one pixel.
  const float grey[] = {0.5f, nan};
  std::uint8_t out[8];
  // Rows come out reversed: input row 1 (NaN) becomes output row 0 as 0, and 0.5 rounds to 128 in
  // output row 1, always with alpha 255.
  ExportGrayToBgra8(grey, out, 1, 2, 255.0f);
  const std::uint8_t expectedGrey[] = {0, 0, 0, 255, 128, 128, 128, 255};
  EXPECT_EQ(std::memcmp(out, expectedGrey, 8), 0);

  const float rgba[] = {0.5f, 1.5f, -1.0f, 0.25f, /* row 1 */ 1.0f, 0.0f, 0.2f, 0.9f};
  ExportRgbaToBgra8(rgba, out, 1, 2, true, 255.0f);
  // RGBA is truncated. Input row 1 (1.0, 0, 0.2, 0.9) becomes B 51, G 0, R 255, A 229, first in
  // output. Row 0 clamps −1 to 0 and 1.5 to 255, and 0.5 gives 127.
  const std::uint8_t expectedRgba[] = {51, 0, 255, 229, 0, 255, 127, 63};
  EXPECT_EQ(std::memcmp(out, expectedRgba, 8), 0);

  ExportRgbaToBgra8(rgba, out, 1, 2, false, 255.0f);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[7], 255);

  std::uint8_t untouched[4] = {9, 9, 9, 9};
  // A height of 0 or below writes no byte.
  ExportRgbaToBgra8(rgba, untouched, 1, 0, true, 255.0f);
  ExportGrayToBgra8(grey, untouched, 1, -1, 255.0f);
  EXPECT_EQ(untouched[0], 9);
}

// The conversions of whole rows, sixteen values at a time, give exactly what
// converting sample by sample gives, wherever a value falls in a row.
TEST(Export, RowsConvertAsTheirSamplesDo) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {0.5f, 0.0f, -0.0f, 1.0f, -0.2f, 1.7f, inf, -inf, nan, 1e30f, 0.999f, 254.5f / 255.0f,
                           1.0f / 255.0f, 0.9999999f};
  // 103 values leave a tail past the last 16 and fill 25 pixels of 4 channels with values to
  // spare. Every third value is one of the special cases.
  std::vector<float> values(103);  // not a whole number of 16s or of pixels
  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-0.1f, 1.1f);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = i % 3 == 0 ? special[(i / 3) % std::size(special)] : spread(random);
  std::vector<std::uint8_t> bytes(values.size());
  FloatsToBytesTruncated(values.data(), bytes.data(), static_cast<std::int64_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(bytes[i], FloatToByteTruncated(values[i], 255.0f)) << i;
  FloatsToBytesRounded(values.data(), bytes.data(), static_cast<std::int64_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(bytes[i], FloatToByteRounded(values[i], 255.0f)) << i;

  struct Case {
    int channels, pixelBytes;
    bool keepAlpha;
  };
  // Cases cover channels and output bytes that differ. Three channels into 4 bytes get alpha 255,
  // 4 channels into 3 bytes drop alpha, and 1 channel spreads grey to B, G and R.
  const Case cases[] = {{3, 3, false}, {4, 4, true}, {4, 4, false}, {3, 4, true}, {4, 3, false}, {1, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels to " + std::to_string(c.pixelBytes) + " bytes");
    const std::int64_t width = 25;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width * c.pixelBytes));
    ExportRowToBgr8(values.data(), c.channels, row.data(), width, c.pixelBytes, c.keepAlpha);
    for (std::int64_t x = 0; x < width; ++x) {
      const float* in = values.data() + x * c.channels;
      const std::uint8_t* out = row.data() + x * c.pixelBytes;
      // One channel uses its single value for all three colours; with three or more, blue is index
      // 2 and green index 1.
      const int green = c.channels >= 3 ? 1 : 0, blue = c.channels >= 3 ? 2 : 0;
      ASSERT_EQ(out[0], FloatToByteTruncated(in[blue], 255.0f)) << x;
      ASSERT_EQ(out[1], FloatToByteTruncated(in[green], 255.0f)) << x;
      ASSERT_EQ(out[2], FloatToByteTruncated(in[0], 255.0f)) << x;
      if (c.pixelBytes == 4) {
        // The fourth byte holds the truncated alpha only when it is kept and the source has four
        // channels; otherwise it is 255.
        ASSERT_EQ(out[3], c.keepAlpha && c.channels == 4 ? FloatToByteTruncated(in[3], 255.0f) : 255) << x;
      }
    }
  }
}

}  // namespace
}  // namespace tarsel
