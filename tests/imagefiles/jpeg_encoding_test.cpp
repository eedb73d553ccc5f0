// JPEG files written in strips on several threads hold what the image
// library's own writer makes of the same bitmap: the same markers before the
// tables and, decoded, the same pixels.
#include "imagefiles/jpeg_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imagefiles/photo_decoding.h"

namespace tarsel {
namespace {

// A grainy picture of width × height with a thumbnail, a profile long enough
// for two markers and a resolution of 300 × 150 dpi attached.
BitmapPtr GrainyBitmap(int width, int height) {
  // At 24 bits there are three bytes per pixel, so the loop below fills width × 3 bytes of each
  // scan line.
  BitmapPtr bitmap(FreeImage_Allocate(width, height, 24));
  // The seed comes from the size, so each case gets its own grain and every run repeats it.
  std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
  std::uniform_int_distribution<int> grain(-40, 40);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
    // Each byte ramps from 0 toward 255 by its index in the row, then gets grain in −40..40 and is
    // clamped to a byte. At width 1 the three bytes start at 0, 85 and 170 before grain.
    for (int x = 0; x < width * 3; ++x) row[x] = static_cast<BYTE>(std::clamp(x * 255 / (width * 3) + grain(random), 0, 255));
  }
  // Each side of the thumbnail is an eighth of the picture's but at least 1, so the 1 × 1 and 7 ×
  // 7 cases still get one.
  BitmapPtr thumbnail(FreeImage_Rescale(bitmap.get(), std::max(width / 8, 1), std::max(height / 8, 1), FILTER_BOX));
  FreeImage_SetThumbnail(bitmap.get(), thumbnail.get());
  std::vector<BYTE> profile(70001);
  // The profile bytes are i × 31 taken modulo 256, so they vary along the profile.
  for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<BYTE>(i * 31);
  FreeImage_CreateICCProfile(bitmap.get(), profile.data(), static_cast<long>(profile.size()));
  FreeImage_SetDotsPerMeterX(bitmap.get(), 11811);
  FreeImage_SetDotsPerMeterY(bitmap.get(), 5906);
  return bitmap;
}

// This is the reference file: the image library's own JPEG writer, saving to memory with the same
// flags. A failed save fails the test, but whatever bytes the memory holds are still returned.
std::vector<std::uint8_t> ImageLibraryJpeg(FIBITMAP* bitmap, int flags) {
  EncodedFileMemory memory;
  EXPECT_TRUE(memory.Save(bitmap, FIF_JPEG, flags));
  return {memory.Bytes().begin(), memory.Bytes().end()};
}

// The bytes from the start up to the first quantisation table.
std::vector<std::uint8_t> BeforeTheTables(const std::vector<std::uint8_t>& file) {
  // Walks the segments, starting just past the two-byte start of image. Each segment is a two-byte
  // marker followed by a big-endian length that counts its own two bytes. The walk stops at the
  // first DB (quantisation table) marker and returns empty if it runs out of bytes first.
  for (std::size_t at = 2; at + 4 <= file.size();) {
    if (file[at + 1] == 0xDB) return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at)};
    // The next marker is 2 + length further on: at offset 2 with length bytes 00 10, it is at 2 +
    // 2 + 16 = 20.
    at += 2 + ((std::size_t{file[at + 2]} << 8) | file[at + 3]);
  }
  return {};
}

// Decodes both files the same way, with JPEG_ACCURATE. A file that does not load gives no pixels,
// and the size check in the test then fails.
std::vector<std::uint8_t> DecodedPixels(std::vector<std::uint8_t> file) {
  FIMEMORY* memory = FreeImage_OpenMemory(file.data(), static_cast<DWORD>(file.size()));
  BitmapPtr bitmap(FreeImage_LoadFromMemory(FIF_JPEG, memory, JPEG_ACCURATE));
  FreeImage_CloseMemory(memory);
  std::vector<std::uint8_t> pixels;
  if (bitmap == nullptr) return pixels;
  for (unsigned y = 0; y < FreeImage_GetHeight(bitmap.get()); ++y) {
    const BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
    // Only width × 3 bytes are taken from each row, so any padding at the end of a scan line is
    // not compared.
    pixels.insert(pixels.end(), row, row + FreeImage_GetWidth(bitmap.get()) * 3);
  }
  return pixels;
}

// Counts every FF byte followed by D0 to D7, the codes of the restart markers, anywhere in the
// file.
std::size_t RestartMarkers(const std::vector<std::uint8_t>& file) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7) ++count;
  return count;
}

TEST(JpegEncoding, StripsHoldWhatTheImageLibraryWrites) {
  struct Case {
    int width, height, threads;
    int flags;
    bool inStrips;  // written in more than one strip, joined by restart markers
  };
  // Strips are whole rows of MCUs: 16 × 16 pixels at 4:2:0, 8 × 8 at 4:4:4,
  // 16 × 8 at 4:2:2 and 32 × 8 at 4:1:1.
  const Case cases[] = {
      {1, 1, 4, JPEG_QUALITYSUPERB, false},    {17, 9, 4, JPEG_QUALITYSUPERB, false},
      {333, 257, 4, JPEG_QUALITYSUPERB, true}, {333, 257, 1, JPEG_QUALITYSUPERB, true},
      {64, 3001, 4, JPEG_QUALITYGOOD, true},   {200, 100, 8, 90, true},
      {333, 257, 4, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444, true},
      {7, 7, 4, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444, false},
      {333, 257, 4, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_422, true},
      {333, 257, 3, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_420, true},
      {333, 257, 4, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_411, true},
  };
  for (const Case& c : cases) {
    // The trace names the size and the thread count, so a failing case can be told apart from the
    // others.
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " on " + std::to_string(c.threads));
    const BitmapPtr bitmap = GrainyBitmap(c.width, c.height);
    // Every case must be one EncodesInStrips accepts, so the encoding below goes the strip way.
    ASSERT_TRUE(EncodesInStrips(bitmap.get(), c.flags));
    EncodedFileMemory memory;
    std::string failure;
    // When encoding fails, failure holds the reason and is printed with the assertion.
    ASSERT_TRUE(EncodeJpegInStrips(bitmap.get(), c.flags, c.threads, memory, failure)) << failure;
    const std::vector<std::uint8_t> strips(memory.Bytes().begin(), memory.Bytes().end());
    const std::vector<std::uint8_t> whole = ImageLibraryJpeg(bitmap.get(), c.flags);
    // The thumbnail, profile and resolution segments must come out exactly as the library writes
    // them.
    EXPECT_EQ(BeforeTheTables(strips), BeforeTheTables(whole));
    // Without this check, both sides finding no table would give two empty vectors and pass the
    // comparison above.
    EXPECT_FALSE(BeforeTheTables(strips).empty());
    // Pictures that fit in one row of MCUs carry no restart marker; 17 × 9 at 4:2:0 is one 16-row
    // band. The 333 × 257 picture has restart markers even on one thread.
    EXPECT_EQ(RestartMarkers(strips) > 0, c.inStrips);
    const std::vector<std::uint8_t> pixels = DecodedPixels(strips);
    // The size is checked first, so a file that failed to decode stops the case here.
    ASSERT_EQ(pixels.size(), std::size_t(c.width) * c.height * 3);
    // The pixels must be exactly equal, with no tolerance.
    EXPECT_TRUE(pixels == DecodedPixels(whole));
  }
}

TEST(JpegEncoding, OtherPicturesAndFlagsAreLeftToTheImageLibrary) {
  const BitmapPtr colour(FreeImage_Allocate(8, 8, 24));
  const BitmapPtr grey(FreeImage_Allocate(8, 8, 8));
  const BitmapPtr withAlpha(FreeImage_Allocate(8, 8, 32));
  EXPECT_TRUE(EncodesInStrips(colour.get(), JPEG_QUALITYSUPERB));
  // Flags of 0 are accepted like an explicit quality.
  EXPECT_TRUE(EncodesInStrips(colour.get(), 0));
  // Progressive, optimised and baseline writing are refused. A progressive flag is refused even
  // alongside a quality and a subsampling that are accepted on their own.
  for (int flags :
       {JPEG_PROGRESSIVE, JPEG_OPTIMIZE, JPEG_BASELINE, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444 | JPEG_PROGRESSIVE})
    EXPECT_FALSE(EncodesInStrips(colour.get(), flags)) << flags;
  for (int flags : {JPEG_SUBSAMPLING_444, JPEG_SUBSAMPLING_422, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_420})
    EXPECT_TRUE(EncodesInStrips(colour.get(), flags)) << flags;
  // Grey and 32-bit pictures are refused, and so is a null bitmap.
  EXPECT_FALSE(EncodesInStrips(grey.get(), JPEG_QUALITYSUPERB));
  EXPECT_FALSE(EncodesInStrips(withAlpha.get(), JPEG_QUALITYSUPERB));
  EXPECT_FALSE(EncodesInStrips(nullptr, JPEG_QUALITYSUPERB));
  EncodedFileMemory memory;
  std::string failure;
  // Encoding a picture EncodesInStrips refuses must fail and leave a reason.
  EXPECT_FALSE(EncodeJpegInStrips(grey.get(), JPEG_QUALITYSUPERB, 2, memory, failure));
  EXPECT_FALSE(failure.empty());
}

}  // namespace
}  // namespace tarsel
