// Pure header checks: picture sizes, BMP layout, the embedded ICC profile rule.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "imagefiles/bmp_fallback.h"
#include "imagefiles/embedded_icc.h"
#include "imagefiles/header_dimensions.h"

namespace tarsel {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ParseHeaderDimensions, ReadsTheLargestPictureADecoderWouldMake) {
  struct Case {
    FREE_IMAGE_FORMAT format;
    std::string head;
    std::optional<ImageDimensions> size;
  };
  // GIF: screen 16 x 8, no colour table, a comment extension, then an image
  // of 100 x 40000 at (5, 7).
  const std::string gif = std::string("GIF89a\x10\x00\x08\x00\x00\x00\x00", 13) + std::string("\x21\xFE\x02hi\x00", 6) +
                          std::string("\x2C\x05\x00\x07\x00\x64\x00\x40\x9C\x00", 10);
  const std::string codestream = std::string("\xFF\x4F\xFF\x51\x00\x29\x00\x00", 8) +
                                 std::string("\x00\x00\x9C\x40\x00\x00\x9C\x40\x00\x00\x00\x10\x00\x00\x00\x00", 16);
  const std::string jp2 = std::string("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12) + std::string("\x00\x00\x00\x00jp2c", 8) +
                          codestream;
  const Case cases[] = {
      {FIF_GIF, gif, ImageDimensions{105, 40007}},
      {FIF_GIF, gif.substr(0, 20), std::nullopt},  // cut before the image
      {FIF_GIF, "GIF", std::nullopt},
      {FIF_WBMP, std::string("\x00\x00\x82\x38\x05", 5), ImageDimensions{312, 5}},
      {FIF_WBMP, std::string("\x01\x00\x05\x05", 4), std::nullopt},  // type 1 is not WBMP
      {FIF_J2K, codestream, ImageDimensions{40000 - 16, 40000}},
      {FIF_J2K, codestream.substr(0, 12), std::nullopt},
      {FIF_JP2, jp2, ImageDimensions{40000 - 16, 40000}},
      {FIF_JP2, jp2.substr(0, 16), std::nullopt},
      {FIF_JPEG, gif, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto bytes = Bytes(c.head);
    EXPECT_EQ(ParseHeaderDimensions(c.format, bytes), c.size) << c.format << " " << c.head.size();
  }
}

std::array<std::uint8_t, kBmpHeaderBytes> BmpHeader(std::int32_t width, std::int32_t height, int bits,
                                                     std::uint32_t imageSize) {
  std::array<std::uint8_t, kBmpHeaderBytes> header{};
  header[0] = 'B';
  header[1] = 'M';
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
  const Case cases[] = {
      {4, 2, 24, 24, true},   {3, 2, 32, 24, true},   {3, 2, 24, 18, true},
      {3, 2, 24, 24, false},  // padded rows: size says 24, pixels need 18
      {4, 2, 16, 16, false},  {0, 2, 24, 1, false},   {4, 2, 24, 0, false},
      {-4, -2, 24, 24, false},  // negative sizes multiply to a positive count
      {4, -2, 24, 24, false},
      {0x10000, 0x10000, 32, 0, false},  // the 32-bit size wraps to 0
  };
  for (const Case& c : cases) {
    const auto header = BmpHeader(c.width, c.height, c.bits, c.imageSize);
    EXPECT_EQ(ParseBmpHeader(header).has_value(), c.accepted) << c.width << "x" << c.height << "@" << c.bits;
  }
  auto notBmp = BmpHeader(4, 2, 24, 24);
  notBmp[1] = 'A';
  EXPECT_FALSE(ParseBmpHeader(notBmp));
}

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
