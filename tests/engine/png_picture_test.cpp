/*
 * Checks that DecodePngRgba turns PNG bytes into an RgbaPicture holding the width, the height and
 * 8-bit RGBA values, and that it gives no value for bytes that are not a whole PNG. Each input is
 * built in memory by EncodedPng with lodepng, so the tests read no files.
 */
#include "engine/png_picture.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <vector>

namespace tarsel {
namespace {

// Encodes at 8 bits per channel in the given colour type. A nonzero lodepng error fails the test,
// but the buffer is still returned. The copy into uint8_t bytes is the form DecodePngRgba is
// given.
std::vector<std::uint8_t> EncodedPng(const std::vector<unsigned char>& rgba, unsigned width, unsigned height,
                                     LodePNGColorType type) {
  std::vector<unsigned char> png;
  EXPECT_EQ(lodepng::encode(png, rgba, width, height, type, 8), 0u);
  return {png.begin(), png.end()};
}

TEST(DecodePngRgba, GivesEveryPictureAsEightBitRgba) {
  // An RGBA icon as it is, and a grey one widened to opaque RGBA.
  const std::vector<std::uint8_t> icon = EncodedPng({10, 20, 30, 40, 50, 60, 70, 80}, 2, 1, LCT_RGBA);
  const std::optional<RgbaPicture> rgba = DecodePngRgba(icon);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->width, 2);
  EXPECT_EQ(rgba->height, 1);
  EXPECT_EQ(rgba->rgba, (std::vector<unsigned char>{10, 20, 30, 40, 50, 60, 70, 80}));

  // One grey value per pixel: 7 must come back as 7, 7, 7, 255, so grey fills all three colour
  // channels and the alpha is set opaque.
  const std::optional<RgbaPicture> grey = DecodePngRgba(EncodedPng({7, 9}, 1, 2, LCT_GREY));
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->height, 2);
  EXPECT_EQ(grey->rgba, (std::vector<unsigned char>{7, 7, 7, 255, 9, 9, 9, 255}));
}

TEST(DecodePngRgba, RefusesWhatIsNoWholePng) {
  const std::vector<std::uint8_t> icon = EncodedPng({1, 2, 3, 4}, 1, 1, LCT_RGBA);
  const std::vector<std::uint8_t> cases[] = {
      {},
      {icon.begin(), icon.begin() + static_cast<std::ptrdiff_t>(icon.size() / 2)},  // cut short
      {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},
  };
  for (const auto& bytes : cases) EXPECT_FALSE(DecodePngRgba(bytes)) << bytes.size() << " bytes";
}

}  // namespace
}  // namespace tarsel
