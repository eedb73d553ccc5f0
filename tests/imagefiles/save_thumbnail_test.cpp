// The saved file's thumbnail: as FreeImage makes it, within two levels,
// whether or not the picture is first averaged down in boxes.
#include "imagefiles/save_thumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tarsel {
namespace {

// A picture of smooth gradients with a fine checker over them, whose
// thumbnail depends on how every pixel is averaged.
FIBITMAP* Picture(FREE_IMAGE_TYPE type, int width, int height, int bitsPerPixel) {
  // FreeImage_AllocateT gives the bitmap, and samples counts channels per pixel: bytes for
  // FIT_BITMAP (24 → 3, 32 → 4) and 16-bit words for FIT_RGB16 (48 → 3).
  FIBITMAP* picture = FreeImage_AllocateT(type, width, height, bitsPerPixel);
  const int samples = type == FIT_BITMAP ? bitsPerPixel / 8 : bitsPerPixel / 16;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* line = FreeImage_GetScanLine(picture, y);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < samples; ++c) {
        // The level stays between 0.02 and 0.98, so scaling by 255 or 65535 never leaves the
        // sample's range. The ±0.08 checker flips on every pixel, so the thumbnail's look depends
        // on how neighbouring pixels are averaged.
        const double level = 0.5 + 0.4 * std::sin(3.0 * x / width + c) * std::cos(2.0 * y / height - c) +
                             ((x + y) % 2 == 0 ? 0.08 : -0.08);
        if (type == FIT_BITMAP) {
          line[x * samples + c] = static_cast<std::uint8_t>(std::lround(level * 255));
        } else {
          // A 16-bit scan line is written through a word pointer, so each index counts samples,
          // not bytes.
          auto* words = reinterpret_cast<std::uint16_t*>(line);
          words[x * samples + c] = static_cast<std::uint16_t>(std::lround(level * 65535));
        }
      }
    }
  }
  return picture;
}

struct Difference {
  double mean = 0;
  int largest = 0;
};

// Per 8-bit sample of two thumbnails of one size.
Difference Compare(FIBITMAP* made, FIBITMAP* expected) {
  Difference difference;
  const int width = static_cast<int>(FreeImage_GetWidth(expected));
  const int height = static_cast<int>(FreeImage_GetHeight(expected));
  // FreeImage_GetLine gives the bytes of pixel data per line, so dividing by the width gives bytes
  // per pixel (300 / 100 = 3 for a 24-bit thumbnail 100 wide). The loop then reads only those
  // bytes and skips any padding at the end of a scan line.
  const int bytes = static_cast<int>(FreeImage_GetLine(expected)) / width;
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* a = FreeImage_GetScanLine(made, y);
    const std::uint8_t* b = FreeImage_GetScanLine(expected, y);
    for (int i = 0; i < width * bytes; ++i) {
      const int d = std::abs(int{a[i]} - int{b[i]});
      sum += d;
      difference.largest = std::max(difference.largest, d);
    }
  }
  // The mean is taken over every compared byte: width × height × bytes per pixel.
  difference.mean = sum / (double(width) * height * bytes);
  return difference;
}

TEST(SaveThumbnail, MatchesFreeImagesOwnThumbnailInSizeKindAndLook) {
  struct Case {
    const char* name;
    FREE_IMAGE_TYPE type;
    int width, height, bitsPerPixel;
  };
  // Each name records the box size its dimensions are meant to choose. The test itself compares
  // only the result with FreeImage's thumbnail.
  const Case cases[] = {
      {"wide 24-bit, boxes of 6", FIT_BITMAP, 2400, 1601, 24},
      {"tall 32-bit, boxes of 3", FIT_BITMAP, 899, 1350, 32},
      {"square 24-bit, boxes of 2", FIT_BITMAP, 800, 800, 24},
      {"16-bit RGB, FreeImage alone", FIT_RGB16, 1200, 800, 48},
      {"small 24-bit, FreeImage alone", FIT_BITMAP, 700, 300, 24},
  };
  for (const Case& c : cases) {
    FIBITMAP* picture = Picture(c.type, c.width, c.height, c.bitsPerPixel);
    // With TRUE, FreeImage converts 16-bit input to a standard bitmap, so all five cases compare
    // 8-bit samples.
    FIBITMAP* expected = FreeImage_MakeThumbnail(picture, 100, TRUE);
    const BitmapPtr owned = MakeSaveThumbnail(picture, 100);
    FIBITMAP* made = owned.get();
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_EQ(FreeImage_GetWidth(made), FreeImage_GetWidth(expected)) << c.name;
    EXPECT_EQ(FreeImage_GetHeight(made), FreeImage_GetHeight(expected)) << c.name;
    EXPECT_EQ(FreeImage_GetBPP(made), FreeImage_GetBPP(expected)) << c.name;
    EXPECT_EQ(FreeImage_GetImageType(made), FIT_BITMAP) << c.name;
    const Difference difference = Compare(made, expected);
    // Allowed error: half a level on average and at most two levels for any sample.
    EXPECT_LE(difference.mean, 0.5) << c.name;
    EXPECT_LE(difference.largest, 2) << c.name;
    // The result of MakeSaveThumbnail is held by its BitmapPtr, so only the picture and
    // FreeImage's thumbnail are unloaded here.
    for (FIBITMAP* bitmap : {picture, expected}) FreeImage_Unload(bitmap);
  }
  // A null picture gives a null thumbnail rather than a failure.
  EXPECT_EQ(MakeSaveThumbnail(nullptr, 100), nullptr);
}

}  // namespace
}  // namespace tarsel
