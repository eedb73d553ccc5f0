#include "imagefiles/eight_bit_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "test_support/rgb_spaces.h"

namespace tarsel {
namespace {

using test::RgbSpace;
const std::vector<RgbSpace>& kSpaces = test::RgbSpaces();

// A photo's and a monitor's profiles with the float transform and the 8-bit
// transform between them.
struct Pair {
  Pair(const RgbSpace& from, const RgbSpace& to)
      : source(from.make()),
        target(to.make()),
        floats(cmsCreateTransform(source.get(), TYPE_RGB_FLT, target.get(), TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0)),
        eightBit(MakeEightBitTransform(source.get(), target.get(), floats.get())),
        transforms{floats.get(), &eightBit} {}
  ProfilePtr source, target;
  TransformPtr floats;
  EightBitTransform eightBit;
  RgbTransforms transforms;
};

// 8-bit colours as the loader makes them: every combination of the darkest
// and brightest levels, then random ones.
std::vector<float> EightBitColours() {
  std::vector<int> edges;
  for (int v = 0; v <= 10; ++v) edges.insert(edges.end(), {v, 255 - v});
  std::vector<float> colours;
  for (int r : edges)
    for (int g : edges)
      for (int b : edges)
        for (int v : {r, g, b}) colours.push_back(static_cast<float>(v) / 255.0f);
  std::mt19937 random(5);
  std::uniform_int_distribution<int> level(0, 255);
  for (int i = 0; i < 3 * 200000; ++i) colours.push_back(static_cast<float>(level(random)) / 255.0f);
  return colours;
}

TEST(EightBitTransform, StaysWithinHalfALevelOfTheFloatTransformForEveryProfilePair) {
  const std::vector<float> colours = EightBitColours();
  const auto pixels = static_cast<std::int64_t>(colours.size() / 3);
  for (const RgbSpace& from : kSpaces) {
    for (const RgbSpace& to : kSpaces) {
      if (&from == &to) continue;
      SCOPED_TRACE(from.name + " to " + to.name);
      Pair pair(from, to);
      ASSERT_NE(pair.eightBit.transform, nullptr);
      std::vector<float> expected = colours, actual(colours.size());
      cmsDoTransform(pair.floats.get(), expected.data(), expected.data(), static_cast<cmsUInt32Number>(pixels));
      TransformRgbPixels(colours.data(), 3, actual.data(), pixels, pair.transforms);
      double worst = 0;
      for (std::size_t i = 0; i < colours.size(); ++i) worst = std::max(worst, std::fabs(actual[i] - expected[i]) * 255.0);
      EXPECT_LE(worst, 0.5);
    }
  }
  // Onto sRGB's linear toe the tables are trusted all the way down: the
  // greys away from the clip at black and white come from them, 16-bit
  // levels.
  Pair toSrgb(kSpaces[1], kSpaces[0]);
  EXPECT_EQ(toSrgb.eightBit.trustedFrom, 0);
  std::vector<float> greys, shown(224 * 3);
  for (int v = 16; v < 240; ++v) greys.insert(greys.end(), 3, static_cast<float>(v) / 255.0f);
  TransformRgbPixels(greys.data(), 3, shown.data(), 224, toSrgb.transforms);
  for (float v : shown) ASSERT_EQ(static_cast<float>(std::lround(v * 65535.0f)) / 65535.0f, v);
}

TEST(EightBitTransform, RepeatedColoursOutsideTheGamutComeOutAsTheFloatTransformGivesThemEveryTime) {
  // The wide gamut's primaries lie outside sRGB's and the gamma 2.2
  // monitor's: computed in floats, then remembered, for each pair its own.
  std::vector<float> colours;
  const float primaries[] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
  for (int i = 0; i < 3000; ++i) colours.insert(colours.end(), std::begin(primaries), std::end(primaries));
  const auto pixels = static_cast<std::int64_t>(colours.size() / 3);
  for (const RgbSpace* to : {&kSpaces[0], &kSpaces[2], &kSpaces[0]}) {
    SCOPED_TRACE(to->name);
    Pair pair(kSpaces[3], *to);
    std::vector<float> expected = colours, actual(colours.size());
    cmsDoTransform(pair.floats.get(), expected.data(), expected.data(), static_cast<cmsUInt32Number>(pixels));
    TransformRgbPixels(colours.data(), 3, actual.data(), pixels, pair.transforms);
    for (std::size_t i = 0; i < colours.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << i;
  }
}

TEST(EightBitTransform, OtherSamplesGoThroughTheFloatTransformUnchanged) {
  Pair pair(kSpaces[1], kSpaces[2]);
  // Four channels (alpha is dropped); runs of 2048 pixels: the middle one of
  // 8-bit values only, the last one of 8-bit values but for one beyond 1.
  std::vector<float> source;
  for (int i = 0; i < 5000; ++i) {
    const bool eightBit = i >= 2048;
    const float v = i == 4500 ? 1.5f : static_cast<float>(i % 256) / 255.0f;
    const float green = 128.0f / 255.0f, blue = 51.0f / 255.0f;
    source.insert(source.end(), {eightBit ? v : v * 0.999f + 0.0001f, green, eightBit ? blue : 0.3f, 0.25f});
  }
  std::vector<float> actual(5000 * 3), expected;
  TransformRgbPixels(source.data(), 4, actual.data(), 5000, pair.transforms);
  for (std::size_t i = 0; i < source.size(); i += 4) expected.insert(expected.end(), {source[i], source[i + 1], source[i + 2]});
  cmsDoTransform(pair.floats.get(), expected.data(), expected.data(), 5000);
  for (int i = 0; i < 5000 * 3; ++i) {
    if (i / 3 >= 2048 && i / 3 < 4096) {
      ASSERT_NEAR(actual[i], expected[i], 0.5f / 255) << i;
    } else {
      ASSERT_EQ(actual[i], expected[i]) << i;
    }
  }

  // Without transforms the colours are copied, alpha dropped.
  TransformRgbPixels(source.data(), 4, actual.data(), 2, {});
  EXPECT_EQ(std::vector<float>(actual.begin(), actual.begin() + 6),
            std::vector<float>({source[0], source[1], source[2], source[4], source[5], source[6]}));
}

TEST(EightBitTransform, NoneWithoutAFloatTransformToCheckItAgainst) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE adobe = kSpaces[1].make();
  EightBitTransform transform = MakeEightBitTransform(srgb, adobe, nullptr);
  EXPECT_EQ(transform.transform, nullptr);
  cmsCloseProfile(adobe);
  cmsCloseProfile(srgb);
}

}  // namespace
}  // namespace tarsel
