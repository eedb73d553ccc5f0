// Pure header checks: the plain BMP layout, the embedded ICC profile rule.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "imagefiles/bmp_fallback.h"
#include "imagefiles/embedded_icc.h"

namespace tarsel {
namespace {

// Returns a header that is zero except for the 'BM' signature and little-endian fields: pixel
// offset 54 at byte 10, width at 18, height at 22, bit count at 28 and image size at 34.
std::array<std::uint8_t, kBmpHeaderBytes> BmpHeader(std::int32_t width, std::int32_t height, int bits,
                                                     std::uint32_t imageSize) {
  std::array<std::uint8_t, kBmpHeaderBytes> header{};
  header[0] = 'B';
  header[1] = 'M';
  // Writes the low `bytes` bytes of v, least significant first; a width of 0x10000 becomes 00 00
  // 01 00.
  auto put = [&](int at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(10, 54, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(28, static_cast<std::uint32_t>(bits), 2);
  put(34, imageSize, 4);
  return header;
}

TEST(ParseBmpHeader, AcceptsOnlyUnpaddedUncompressedRows) {
  struct Case {
    std::int32_t width, height;
    int bits;
    std::uint32_t imageSize;
    bool accepted;
  };
  // Each accepted case has width × height × bytes per pixel equal to the stated size: 4×2×3 = 24,
  // 3×2×4 = 24, 3×2×3 = 18. 16-bit pixels, a zero dimension or size, and negative dimensions are
  // refused.
  const Case cases[] = {
      {4, 2, 24, 24, true},   {3, 2, 32, 24, true},   {3, 2, 24, 18, true},
      {3, 2, 24, 24, false},  // padded rows: size says 24, pixels need 18
      {4, 2, 16, 16, false},  {0, 2, 24, 1, false},   {4, 2, 24, 0, false},
      {-4, -2, 24, 24, false},  // negative sizes multiply to a positive count
      {4, -2, 24, 24, false},
      {0x10000, 0x10000, 32, 0, false},  // the 32-bit size wraps to 0
      {1977811584, 1270186636, 32, 0, false},  // the bytes of the pixels overflow 64 bits
  };
  for (const Case& c : cases) {
    const auto header = BmpHeader(c.width, c.height, c.bits, c.imageSize);
    EXPECT_EQ(ParseBmpHeader(header).has_value(), c.accepted) << c.width << "x" << c.height << "@" << c.bits;
  }
  auto notBmp = BmpHeader(4, 2, 24, 24);
  notBmp[1] = 'A';
  EXPECT_FALSE(ParseBmpHeader(notBmp));
}

// The first four bytes hold the profile's size big-endian, here 132. A copy one byte short, a
// 3-byte vector and an empty one are refused.
TEST(EmbeddedIcc, OnlyProfilesWhoseSizeFieldMatchesAreTaken) {
  std::vector<std::uint8_t> profile(132, 7);
  profile[0] = 0, profile[1] = 0, profile[2] = 0, profile[3] = 132;
  EXPECT_TRUE(IsAcceptableIccProfile(profile));
  EXPECT_FALSE(IsAcceptableIccProfile(std::vector<std::uint8_t>(profile.begin(), profile.end() - 1)));
  EXPECT_FALSE(IsAcceptableIccProfile(std::vector<std::uint8_t>{0, 0, 4}));
  EXPECT_FALSE(IsAcceptableIccProfile({}));
}

}  // namespace
}  // namespace tarsel
