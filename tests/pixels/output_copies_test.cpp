/*
 * Tests the two output copies. CopyResultInto writes a result image into a destination of the same
 * width and height, clamping negatives to 0, keeping values above 1, and filling a missing alpha
 * with 1. CopyLayerInto copies the network's RGBA floats into a 4-channel layer and lowers only
 * alpha values above 1. In both, the last argument forces channel 0 to 1.
 */
#include "pixels/output_copies.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support/owned_image.h"

namespace tarsel {
namespace {

using test::OwnedImage;

TEST(CopyResultInto, ClampsNegativesKeepsHighValuesAndFillsAlpha) {
  const struct {
    const char* name;
    int resultChannels, destinationChannels;
    bool firstChannelOne;
    std::vector<float> expected;
  } cases[] = {
      // The result pixel is -0.01, 1.2, 0.5 (, alpha 1.5).
      {"RGB to RGB", 3, 3, false, {0.0f, 1.2f, 0.5f}},
      {"RGB to RGBA", 3, 4, false, {0.0f, 1.2f, 0.5f, 1.0f}},
      {"RGBA to RGBA keeps alpha", 4, 4, false, {0.0f, 1.2f, 0.5f, 1.5f}},
      {"RGBA to RGB", 4, 3, false, {0.0f, 1.2f, 0.5f}},
      {"first channel one", 3, 4, true, {1.0f, 1.2f, 0.5f, 1.0f}},
  };
  for (const auto& c : cases) {
    OwnedImage result(3, 2, c.resultChannels), destination(3, 2, c.destinationChannels);
    result.Fill({-0.01f, 1.2f, 0.5f, 1.5f});
    // Prefilled with −9 so that any channel left unwritten fails the comparison.
    destination.Fill({-9.0f, -9.0f, -9.0f, -9.0f});
    ASSERT_TRUE(CopyResultInto(result.buffer, destination.buffer, c.firstChannelOne)) << c.name;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        for (int k = 0; k < c.destinationChannels; ++k) {
          EXPECT_EQ(destination.Pixel(x, y)[k], c.expected[k]) << c.name << " at " << x << "," << y << "/" << k;
        }
      }
    }
  }
}

// Each call fails: a destination of another size, a 1-channel destination, a 2-channel result, or
// an empty result. The −9 checks show that a refused call writes nothing.
TEST(CopyResultInto, RefusesOtherSizesAndChannelCountsWithoutWriting) {
  OwnedImage result(3, 2, 3), smaller(2, 2, 4), grey(3, 2, 1), twoChannels(3, 2, 2);
  ImageBuffer empty;
  result.Fill({0.5f, 0.5f, 0.5f});
  smaller.Fill({-9.0f, -9.0f, -9.0f, -9.0f});
  grey.Fill({-9.0f});
  EXPECT_FALSE(CopyResultInto(result.buffer, smaller.buffer, false));
  EXPECT_FALSE(CopyResultInto(result.buffer, grey.buffer, false));
  EXPECT_FALSE(CopyResultInto(twoChannels.buffer, result.buffer, false));
  EXPECT_FALSE(CopyResultInto(empty, smaller.buffer, false));
  EXPECT_EQ(smaller.buffer.data[0], -9.0f);
  EXPECT_EQ(grey.buffer.data[0], -9.0f);
}

// Alpha 1.5 becomes 1.0 while −0.2 and 0.25 pass through unchanged; colour channels are copied as
// they are, unless the flag sets channel 0 to 1.
TEST(CopyLayerInto, LowersAlphaAboveOneOnly) {
  const std::vector<float> network{0.1f, 0.2f, 0.3f, 1.5f, 0.4f, 0.5f, 0.6f, -0.2f, 0.7f, 0.8f, 0.9f, 0.25f};
  for (bool firstChannelOne : {false, true}) {
    OwnedImage layer(3, 1, 4);
    // A marker past the layer's 12 values; it must still be 42 after the copy.
    layer.SparePixel()[0] = 42.0f;
    ASSERT_TRUE(CopyLayerInto(network.data(), layer.buffer, firstChannelOne));
    const std::vector<float> expected{firstChannelOne ? 1.0f : 0.1f, 0.2f, 0.3f, 1.0f,
                                      firstChannelOne ? 1.0f : 0.4f, 0.5f, 0.6f, -0.2f,
                                      firstChannelOne ? 1.0f : 0.7f, 0.8f, 0.9f, 0.25f};
    EXPECT_EQ(std::vector<float>(layer.buffer.data, layer.buffer.data + 12), expected);
    EXPECT_EQ(layer.SparePixel()[0], 42.0f);
  }
  OwnedImage rgb(3, 1, 3);
  // Refused: a layer with 3 channels, and a null network pointer.
  EXPECT_FALSE(CopyLayerInto(network.data(), rgb.buffer, false));
  EXPECT_FALSE(CopyLayerInto(nullptr, rgb.buffer, false));
}

}  // namespace
}  // namespace tarsel
