/*
 * Tests the preview composer, which writes a 4-channel display image from the photo, the network's
 * RGBA output and a one-byte-per-pixel mask. PreviewFixture owns all four buffers, sized from the
 * photo, and Compose hands them to StartPreviewWorkers. The tests check the colour rule on single
 * pixels, the clamping of green and blue, and how larger photos are averaged into display pixels.
 * They also check that the workers' banded output matches one ComposePreviewRows call over every
 * row, and that bad inputs are refused.
 */
#include "pixels/mask_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "test_support/owned_image.h"

namespace tarsel {
namespace {

using test::OwnedImage;

struct PreviewFixture {
  // The network holds 4 floats per photo pixel and the mask 1 byte per photo pixel, so both follow
  // the photo's size, not the display's; the display always has 4 channels.
  PreviewFixture(int inputWidth, int inputHeight, int displayWidth, int displayHeight, int inputChannels = 3)
      : input(inputWidth, inputHeight, inputChannels),
        display(displayWidth, displayHeight, 4),
        network(4 * inputWidth * inputHeight),
        mask(inputWidth * inputHeight) {}
  // Writes the same four values into every pixel, so rgba must hold at least 4 entries.
  void SetNetwork(const std::vector<float>& rgba) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
      for (int k = 0; k < 4; ++k) network[4 * i + k] = rgba[k];
    }
  }
  // Returns false when StartPreviewWorkers refuses its inputs, so tests can assert on the result
  // before reading the display.
  bool Compose(float strength) {
    return StartPreviewWorkers(input.buffer, display.buffer, network.data(), mask.data(), strength, 4);
  }
  OwnedImage input, display;
  std::vector<float> network;
  std::vector<std::uint8_t> mask;
};

TEST(MaskPreview, ShowsThePhotoWhereTheMaskIsOffAndTheChangeWhereItIsOn) {
  const struct {
    const char* name;
    std::uint8_t mask;
    float strength;
    float networkAlpha;
    std::vector<float> expected;  // R, G, B, A
  } cases[] = {
      // Photo 0.6, 0.5, 0.4; network 0.2, 0.3, 0.1.
      {"mask off: the photo", 0, 1.0f, 1.0f, {0.6f, 0.5f, 0.4f, 1.0f}},
      {"mask on: green carries |dG| + |dR|, blue |dB|", 255, 1.0f, 1.0f, {0.6f, 0.6f, 0.3f, 1.0f}},
      {"half strength halves the change", 255, 0.5f, 1.0f, {0.6f, 0.3f, 0.15f, 1.0f}},
      // mask 51 = 0.2: G = 0.6 × 0.2 + 0.5 × 0.8, B = 0.3 × 0.2 + 0.4 × 0.8.
      {"partial mask mixes", 51, 1.0f, 1.0f, {0.6f, 0.52f, 0.38f, 1.0f}},
      // 5 × 0.1f is exactly 0.5 in single precision, not above it: red dimmed
      // to 30 % and the change removed.
      {"alpha 0.1 dims red", 255, 1.0f, 0.1f, {0.18f, 0.0f, 0.0f, 1.0f}},
      {"alpha 0 with the mask off", 0, 1.0f, 0.0f, {0.18f, 0.5f, 0.4f, 1.0f}},
      {"alpha just above 0.1", 255, 1.0f, 0.1001f, {0.6f, 0.6f, 0.3f, 1.0f}},
  };
  // Photo and display are both 3 × 2, so no averaging happens and pixel (2, 1), the last one,
  // shows the colour rule alone.
  for (const auto& c : cases) {
    PreviewFixture f(3, 2, 3, 2);
    f.input.Fill({0.6f, 0.5f, 0.4f});
    f.SetNetwork({0.2f, 0.3f, 0.1f, c.networkAlpha});
    std::fill(f.mask.begin(), f.mask.end(), c.mask);
    ASSERT_TRUE(f.Compose(c.strength)) << c.name;
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(f.display.Pixel(2, 1)[k], c.expected[k]) << c.name << ", channel " << k;
  }
}

// Green carries 0.9 + |0 − 0.9| + |0 − 1.5| = 2.4 and is clamped to 1, blue carries |0 − 0.9| =
// 0.9, while red keeps the photo's 1.5 above 1.
TEST(MaskPreview, RedIsNotClampedButGreenAndBlueAre) {
  PreviewFixture f(1, 1, 1, 1);
  f.input.Fill({1.5f, 0.9f, 0.9f});
  f.SetNetwork({0.0f, 0.0f, 0.0f, 1.0f});
  f.mask[0] = 255;
  ASSERT_TRUE(f.Compose(1.0f));
  EXPECT_FLOAT_EQ(f.display.Pixel(0, 0)[0], 1.5f);
  EXPECT_FLOAT_EQ(f.display.Pixel(0, 0)[1], 1.0f);  // 0.9 + 1.5
  EXPECT_FLOAT_EQ(f.display.Pixel(0, 0)[2], 0.9f);
}

TEST(MaskPreview, AveragesSourceBlocksAndTakesMaskAndAlphaFromTheirTopLeftPixel) {
  // A 5 × 3 RGBA photo shown at 2 × 2: columns [0, 2) and [2, 5), rows [0, 1)
  // and [1, 3).
  PreviewFixture f(5, 3, 2, 2, 4);
  // The photo's own alpha is 0 everywhere, yet the display alpha comes out as 1 (checked at the
  // end).
  f.input.FillBy([](int x, int y, int k) { return k == 3 ? 0.0f : static_cast<float>(x + 10 * y) / 100.0f; });
  f.SetNetwork({0.0f, 0.0f, 0.0f, 1.0f});
  f.mask[1 * 5 + 2] = 255;  // top-left of the bottom-right block only
  f.network[4 * (1 * 5 + 0) + 3] = 0.0f;  // top-left of the bottom-left block
  ASSERT_TRUE(f.Compose(1.0f));

  // Top left: pixels (0,0), (1,0) average 0.005; mask off.
  EXPECT_FLOAT_EQ(f.display.Pixel(0, 0)[0], 0.005f);
  EXPECT_FLOAT_EQ(f.display.Pixel(0, 0)[1], 0.005f);
  // Top right: (2..4, 0) average 0.03.
  EXPECT_FLOAT_EQ(f.display.Pixel(1, 0)[2], 0.03f);
  // Bottom left: rows 1, 2 and columns 0, 1 average 0.155; network alpha 0.
  EXPECT_FLOAT_EQ(f.display.Pixel(0, 1)[0], 0.3f * 0.155f);
  EXPECT_FLOAT_EQ(f.display.Pixel(0, 1)[1], 0.155f);
  // Bottom right: rows 1, 2 and columns 2..4 average 0.18; mask on, network
  // black: G = 0.18 + 0.18, B = 0.18.
  EXPECT_FLOAT_EQ(f.display.Pixel(1, 1)[0], 0.18f);
  EXPECT_FLOAT_EQ(f.display.Pixel(1, 1)[1], 0.36f);
  EXPECT_FLOAT_EQ(f.display.Pixel(1, 1)[2], 0.18f);
  EXPECT_FLOAT_EQ(f.display.Pixel(1, 1)[3], 1.0f);
}

// Cases include an unscaled display and uneven ratios (40 → 13, 23 → 5, 9 → 3), so some display
// pixels average blocks of different sizes.
TEST(MaskPreview, BandsOfRowsGiveTheSameImageAsOnePass) {
  for (auto [inputWidth, inputHeight, displayWidth, displayHeight] :
       {std::array{7, 5, 7, 5}, std::array{40, 23, 13, 5}, std::array{300, 217, 100, 37}, std::array{9, 30, 3, 29}}) {
    PreviewFixture f(inputWidth, inputHeight, displayWidth, displayHeight);
    f.input.FillBy([](int x, int y, int k) { return static_cast<float>((x * 7 + y * 13 + k * 5) % 17) / 17.0f; });
    for (std::size_t i = 0; i < f.mask.size(); ++i) {
      f.mask[i] = static_cast<std::uint8_t>(i * 37 % 256);
      for (int k = 0; k < 4; ++k) f.network[4 * i + k] = static_cast<float>((i * 3 + k) % 11) / 11.0f;
    }
    OwnedImage onePass(displayWidth, displayHeight, 4);
    // Built to match what Compose passes: strength 0.8, the same mask and network, and the
    // fixture's default 3-channel photo.
    const MaskPreviewInputs inputs{displayWidth, displayHeight, inputWidth, inputHeight, 0.8f, f.mask.data(),
                                   f.network.data(), 4, f.input.buffer.data, 3, onePass.buffer.data};
    ComposePreviewRows(inputs, 0, displayHeight);
    // A marker in the spare pixel past the display's values; it must survive Compose, or a band
    // wrote beyond the image.
    f.display.SparePixel()[0] = 42.0f;
    ASSERT_TRUE(f.Compose(0.8f));
    // Exact equality, not a tolerance: splitting into bands must not change any value.
    for (std::int64_t i = 0; i < onePass.buffer.ValueCount(); ++i) {
      ASSERT_EQ(f.display.buffer.data[i], onePass.buffer.data[i]) << displayWidth << "x" << displayHeight << " @" << i;
    }
    EXPECT_EQ(f.display.SparePixel()[0], 42.0f) << "wrote past the display image";
  }
}

// Each call is refused: a display wider or taller than the photo, a display without 4 channels, or
// a null network or mask.
TEST(MaskPreview, RefusesADisplayLargerThanThePhotoAndMissingBuffers) {
  PreviewFixture f(4, 4, 4, 4);
  OwnedImage wider(5, 4, 4), taller(4, 5, 4), rgb(4, 4, 3);
  EXPECT_FALSE(StartPreviewWorkers(f.input.buffer, wider.buffer, f.network.data(), f.mask.data(), 1.0f, 4));
  EXPECT_FALSE(StartPreviewWorkers(f.input.buffer, taller.buffer, f.network.data(), f.mask.data(), 1.0f, 4));
  EXPECT_FALSE(StartPreviewWorkers(f.input.buffer, rgb.buffer, f.network.data(), f.mask.data(), 1.0f, 4));
  EXPECT_FALSE(StartPreviewWorkers(f.input.buffer, f.display.buffer, nullptr, f.mask.data(), 1.0f, 4));
  EXPECT_FALSE(StartPreviewWorkers(f.input.buffer, f.display.buffer, f.network.data(), nullptr, 1.0f, 4));
}

}  // namespace
}  // namespace tarsel
