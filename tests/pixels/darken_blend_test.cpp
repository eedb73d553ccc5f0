#include "pixels/darken_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <limits>
#include <vector>

#include "pixels/parallel_rows.h"
#include "pixels/pixel_clamp.h"
#include "pixels/pixel_job.h"
#include "test_support/owned_image.h"

namespace tarsel {
namespace {

using test::OwnedImage;

// One pixel through the blend: photo colour, network colour and alpha, mask
// byte and strength in; the blended colour out.
std::vector<float> BlendOne(std::vector<float> photo, std::vector<float> network, std::uint8_t mask, float strength,
                            int networkChannels = 4) {
  std::vector<float> out(3, -7.0f);
  BlendDarkenRange({network.data(), networkChannels, photo.data(), out.data(), &mask, strength}, 0, 1);
  return out;
}

TEST(DarkenBlend, MaskStrengthAndNetworkAlphaScaleTheEffect) {
  const std::vector<float> photo{0.8f, 0.5f, 0.3f};
  const struct {
    const char* name;
    float networkAlpha;
    std::uint8_t mask;
    float strength;
    std::vector<float> expected;
  } cases[] = {
      {"mask 0 leaves the photo", 1.0f, 0, 1.0f, {0.8f, 0.5f, 0.3f}},
      {"strength 0 leaves the photo", 1.0f, 255, 0.0f, {0.8f, 0.5f, 0.3f}},
      {"network alpha 0 leaves the photo", 0.0f, 255, 1.0f, {0.8f, 0.5f, 0.3f}},
      // Full effect: the darker of photo and network per colour (the network
      // is 0.2, 0.9, 0.1: its green is brighter and does not brighten).
      {"full effect is the minimum", 1.0f, 255, 1.0f, {0.2f, 0.5f, 0.1f}},
      {"half strength goes half way", 1.0f, 255, 0.5f, {0.5f, 0.5f, 0.2f}},
      {"half network alpha goes half way", 0.5f, 255, 1.0f, {0.5f, 0.5f, 0.2f}},
      // mask 51 is 0.2: 0.2 × 0.2 + 0.8 × 0.8 = 0.68.
      {"mask scales alpha", 1.0f, 51, 1.0f, {0.68f, 0.5f, 0.26f}},
      {"all three multiply", 0.5f, 51, 0.5f, {0.77f, 0.5f, 0.29f}},
  };
  for (const auto& c : cases) {
    const std::vector<float> out = BlendOne(photo, {0.2f, 0.9f, 0.1f, c.networkAlpha}, c.mask, c.strength);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << c.name << ", channel " << k;
  }
}

TEST(DarkenBlend, ThreeChannelNetworkHasNoAlphaAndResultsAreClamped) {
  // Without a fourth channel the network's alpha is not applied (0.05 would be
  // read as alpha from a 4-channel network).
  const std::vector<float> out = BlendOne({0.8f, 0.8f, 0.8f}, {0.2f, 0.2f, 0.2f}, 255, 1.0f, 3);
  for (float v : out) EXPECT_FLOAT_EQ(v, 0.2f);

  // A photo value above 1 or below 0 stays out of range through min() and is
  // clamped on the way out; so is an alpha above 1 overshooting the network.
  const std::vector<float> clamped = BlendOne({1.5f, -0.2f, 0.5f}, {2.0f, 0.5f, 0.0f, 2.0f}, 255, 1.0f);
  EXPECT_FLOAT_EQ(clamped[0], 1.0f);
  EXPECT_FLOAT_EQ(clamped[1], 0.0f);
  EXPECT_FLOAT_EQ(clamped[2], 0.0f);  // 0 × 2 + 0.5 × (1 − 2) = −0.5
}

TEST(DarkenBlend, NeverBrightensThePhoto) {
  for (float photo : {0.0f, 0.1f, 0.5f, 0.99f, 1.0f}) {
    for (float network : {0.0f, 0.3f, 0.7f, 1.0f}) {
      for (std::uint8_t mask : {0, 1, 128, 255}) {
        for (float strength : {0.0f, 0.3f, 1.0f}) {
          const float out = BlendOne({photo, photo, photo}, {network, network, network, 0.9f}, mask, strength)[0];
          // Up to a unit in the last place of the arithmetic.
          EXPECT_LE(out, photo + 1e-6f);
          EXPECT_GE(out, std::min(photo, network) - 1e-6f);
        }
      }
    }
  }
}

TEST(DarkenBlend, PixelTheNetworkDoesNotDarkenKeepsThePhotosExactValue) {
  // Every 8-bit level, loaded as level / 255, against a network output as
  // bright or brighter: at any mask and strength the blended value is the
  // photo's own, so it saves back as the same level.
  for (int level = 0; level <= 255; ++level) {
    const float photo = static_cast<float>(level) / 255.0f;
    for (float network : {photo, std::min(photo + 0.01f, 1.0f), 1.0f}) {
      for (std::uint8_t mask : {1, 77, 128, 254, 255}) {
        for (float strength : {0.01f, 0.3f, 0.55f, 0.7f, 0.99f, 1.0f}) {
          const std::vector<float> out =
              BlendOne({photo, photo, photo}, {network, network, network, 0.9f}, mask, strength);
          ASSERT_EQ(out[0], photo) << "level " << level << ", mask " << int{mask} << ", strength " << strength;
          ASSERT_EQ(FloatToByteTruncated(out[0], 255.0f), level) << "level " << level;
        }
      }
    }
  }
}

// What full strength takes off each colour, noted beside the blend for the
// strength planes, or NaN where the clamp could act at some strength.
TEST(DarkenBlend, NotingGivesTheDarkeningAtFullStrengthOrNanWhereTheClampCouldAct) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<float> photo, network;
    std::uint8_t mask;
    int networkChannels;
    std::vector<float> darkening;  // empty: NaN
  } cases[] = {
      // 0.8 − 0.2, green not darkened, 0.3 − 0.1; alpha 0.5.
      {"within bounds", {0.8f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.1f, 0.5f}, 255, 4, {0.3f, 0.0f, 0.1f}},
      {"mask scales it", {0.8f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.1f, 1.0f}, 51, 4, {0.12f, 0.0f, 0.04f}},
      {"three network channels have no alpha", {0.8f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.1f}, 255, 3, {0.6f, 0.0f, 0.2f}},
      {"photo at the bounds", {1.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f, 1.0f}, 255, 4, {1.0f, 0.0f, 0.0f}},
      // Alpha 1.5 under mask 100 is 0.59: no strength in 0..1 overshoots.
      {"network alpha above 1 under a partial mask", {0.8f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.1f, 1.5f}, 100, 4,
       {0.35294f, 0.0f, 0.11765f}},
      {"network alpha above 1 under the full mask", {0.8f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.1f, 1.5f}, 255, 4, {}},
      {"network alpha below 0", {0.8f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.1f, -0.2f}, 255, 4, {}},
      {"photo above 1", {1.2f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.1f, 1.0f}, 255, 4, {}},
      {"photo below 0", {0.8f, -0.01f, 0.3f}, {0.2f, 0.9f, 0.1f, 1.0f}, 255, 4, {}},
      {"network below 0", {0.8f, 0.5f, 0.3f}, {0.2f, 0.9f, -0.1f, 1.0f}, 255, 4, {}},
      {"photo NaN", {0.8f, nan, 0.3f}, {0.2f, 0.9f, 0.1f, 1.0f}, 255, 4, {}},
      {"network alpha NaN", {0.8f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.1f, nan}, 255, 4, {}},
  };
  for (const auto& c : cases) {
    std::vector<float> photo = c.photo, network = c.network;
    std::uint8_t mask = c.mask;
    std::vector<float> blended(3, -7.0f), noted(3, -7.0f), darkening(3, -7.0f);
    const DarkenBlendInputs plain{network.data(), c.networkChannels, photo.data(), blended.data(), &mask, 0.6f};
    DarkenBlendInputs noting = plain;
    noting.destination = noted.data();
    BlendDarkenRange(plain, 0, 1);
    BlendDarkenRangeNoting(noting, 0, 1, darkening.data());
    for (int k = 0; k < 3; ++k) {
      // The blend itself is the same, NaN and all.
      EXPECT_TRUE(noted[k] == blended[k] || (std::isnan(noted[k]) && std::isnan(blended[k]))) << c.name << ", " << k;
      if (c.darkening.empty()) {
        EXPECT_TRUE(std::isnan(darkening[k])) << c.name << ", channel " << k;
      } else {
        EXPECT_NEAR(darkening[k], c.darkening[k], 1e-5f) << c.name << ", channel " << k;
      }
    }
  }
}

// A run of pixels is blended several at a time where the processor allows:
// each pixel must come out as the same bits as when it is blended alone,
// whatever it holds (out of range, infinite, NaN), noted or not. (Which NaN
// comes out of two is the compiler's choice even for one pixel at a time.)
TEST(DarkenBlend, ARunOfPixelsGivesTheBitsOfEachPixelBlendedAlone) {
  const float specials[] = {0.0f, 1.0f, -0.0f, 1.5f, -0.25f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  constexpr int kPixels = 1031;  // not a multiple of any run length
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const auto value = [&] { return random() % 9 == 0 ? specials[random() % 8] : unit(random); };
  std::vector<float> photo(3 * kPixels), network(4 * kPixels);
  std::vector<std::uint8_t> mask(kPixels);
  for (float& v : photo) v = value();
  for (float& v : network) v = value();
  for (std::uint8_t& m : mask) m = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 : random() & 0xFF);
  const auto sameBits = [](float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
  };
  for (const float strength : {0.0f, 0.37f, 1.0f}) {
    std::vector<float> run(3 * kPixels), runNoted(3 * kPixels), runDarkening(3 * kPixels);
    const DarkenBlendInputs inputs{network.data(), 4, photo.data(), run.data(), mask.data(), strength};
    DarkenBlendInputs noting = inputs;
    noting.destination = runNoted.data();
    BlendDarkenRange(inputs, 0, kPixels);
    // Started off the first pixel, as the picture's rows start.
    BlendDarkenRangeNoting(noting, 0, 1, runDarkening.data());
    BlendDarkenRangeNoting(noting, 1, kPixels, runDarkening.data() + 3);
    for (int i = 0; i < kPixels; ++i) {
      float alone[3], aloneNoted[3], aloneDarkening[3];
      const DarkenBlendInputs one{network.data() + 4 * i, 4, photo.data() + 3 * i, alone, mask.data() + i, strength};
      DarkenBlendInputs oneNoting = one;
      oneNoting.destination = aloneNoted;
      BlendDarkenRange(one, 0, 1);
      BlendDarkenRangeNoting(oneNoting, 0, 1, aloneDarkening);
      for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(sameBits(run[3 * i + k], alone[k])) << "pixel " << i << ", strength " << strength;
        ASSERT_TRUE(sameBits(runNoted[3 * i + k], alone[k])) << "pixel " << i << ", strength " << strength;
        ASSERT_TRUE(sameBits(runDarkening[3 * i + k], aloneDarkening[k])) << "pixel " << i << ", strength " << strength;
      }
    }
  }
}

// Each pixel index encoded in the photo, so a pixel blended twice, skipped or
// blended from another pixel's data shows.
struct BlendFixture {
  explicit BlendFixture(int pixels) : photo(pixels, 1, 3), result(pixels, 1, 3), network(4 * pixels), mask(pixels) {
    photo.FillBy([](int x, int, int k) { return 0.5f + 0.001f * static_cast<float>(x % 400) + 0.0001f * k; });
    for (int i = 0; i < pixels; ++i) {
      mask[i] = static_cast<std::uint8_t>(i % 256);
      for (int k = 0; k < 4; ++k) network[4 * i + k] = 0.1f * static_cast<float>(k);
    }
  }
  OwnedImage photo, result;
  std::vector<float> network;
  std::vector<std::uint8_t> mask;
};

TEST(StartBlendWorkers, SplitsIntoAtMostTenRangesAndBlendsEachPixelOnce) {
  const struct {
    int pixels;
    std::size_t ranges;
    std::int64_t rangeLength;
  } cases[] = {{7, 7, 1}, {11, 6, 2}, {100, 10, 10}, {1001, 10, 101}};
  for (const auto& c : cases) {
    const std::vector<RowSlice> slices = SplitRows(c.pixels, kPixelJobThreads);
    ASSERT_EQ(slices.size(), c.ranges) << c.pixels;
    EXPECT_EQ(slices.front().end - slices.front().begin, c.rangeLength) << c.pixels;

    BlendFixture f(c.pixels);
    std::vector<float> expected(3 * c.pixels);
    BlendDarkenRange({f.network.data(), 4, f.photo.buffer.data, expected.data(), f.mask.data(), 0.7f}, 0, c.pixels);
    f.result.SparePixel()[0] = 42.0f;
    ASSERT_TRUE(StartBlendWorkers(f.network.data(), f.photo.buffer, f.result.buffer, f.mask.data(), 0.7f, 4));
    for (int i = 0; i < 3 * c.pixels; ++i) ASSERT_EQ(f.result.buffer.data[i], expected[i]) << c.pixels << " @" << i;
    EXPECT_EQ(f.result.SparePixel()[0], 42.0f) << "wrote past the picture";

    // In place gives the same values as into a separate image.
    ASSERT_TRUE(StartBlendWorkers(f.network.data(), f.photo.buffer, f.photo.buffer, f.mask.data(), 0.7f, 4));
    for (int i = 0; i < 3 * c.pixels; ++i) ASSERT_EQ(f.photo.buffer.data[i], expected[i]) << c.pixels << " @" << i;
  }
}

TEST(StartBlendWorkers, RefusesImagesThatDoNotFit) {
  BlendFixture f(12);
  OwnedImage wider(13, 1, 3), rgba(12, 1, 4);
  ImageBuffer empty;
  f.result.Fill({-1.0f, -1.0f, -1.0f});
  EXPECT_FALSE(StartBlendWorkers(f.network.data(), f.photo.buffer, wider.buffer, f.mask.data(), 1.0f, 4));
  EXPECT_FALSE(StartBlendWorkers(f.network.data(), rgba.buffer, f.result.buffer, f.mask.data(), 1.0f, 4));
  EXPECT_FALSE(StartBlendWorkers(f.network.data(), f.photo.buffer, rgba.buffer, f.mask.data(), 1.0f, 4));
  EXPECT_FALSE(StartBlendWorkers(f.network.data(), empty, empty, f.mask.data(), 1.0f, 4));  // 0 pixels
  EXPECT_FALSE(StartBlendWorkers(nullptr, f.photo.buffer, f.result.buffer, f.mask.data(), 1.0f, 4));
  EXPECT_FALSE(StartBlendWorkers(f.network.data(), f.photo.buffer, f.result.buffer, nullptr, 1.0f, 4));
  EXPECT_FALSE(StartBlendWorkers(f.network.data(), f.photo.buffer, f.result.buffer, f.mask.data(), 1.0f, 2));
  EXPECT_EQ(f.result.buffer.data[0], -1.0f);
}

}  // namespace
}  // namespace tarsel
