// An opened photo predicted, measured and blended with the program's own
// inference library and models, as the worker and the save see it.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <algorithm>
#include <vector>

#include "engine/photo_creator.h"
#include "pixels/tile_count.h"
#include "test_support/speckled_skin.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {

constexpr int kWidth = 160, kHeight = 120;

TEST(RealNetwork, AnOpenedPhotoIsMeasuredPredictedAndDarkenedWhereTheMaskIsOn) {
  test::ScratchFolder folder("real-network");
  test::WriteSpeckledSkin(folder / "skin.png", kWidth, kHeight);

  PhotoCreator engine(true);
  ASSERT_TRUE(engine.Init(3));
  ASSERT_TRUE(engine.LoadInferenceLibraries(nullptr, nullptr, 3)) << engine.errorQueue.Peek().text;
  ASSERT_TRUE(engine.LoadModels(3, false)) << engine.errorQueue.Peek().text;
  ASSERT_TRUE(engine.LoadImageFile(folder / "skin.png")) << engine.errorQueue.Peek().text;

  // All skin: the regression answers a close-up.
  EXPECT_TRUE(engine.faceSizeMeasured);
  EXPECT_GT(engine.faceSize, 0.25f);
  EXPECT_EQ(engine.predictor.tileCount, 1);

  // The right half of the mask is off.
  for (int y = 0; y < kHeight; ++y) std::fill_n(engine.mask.begin() + y * kWidth + kWidth / 2, kWidth / 2, 0);
  engine.SetEffectStrength(1.0f);
  ASSERT_TRUE(engine.UpdateImage(false, {}, true)) << engine.errorQueue.Peek().text;
  EXPECT_TRUE(engine.predictor.resultValid);
  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;

  const ImageBuffer& photo = engine.inputImage;
  const ImageBuffer& result = *engine.resultImage;
  float largestDarkening = 0.0f;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int k = 0; k < 3; ++k) {
        const float before = photo.data[(y * kWidth + x) * 3 + k];
        const float after = result.data[(y * kWidth + x) * 3 + k];
        ASSERT_LE(after, before + 1e-6f) << x << "," << y;  // never brightened
        if (x >= kWidth / 2) {
          ASSERT_EQ(after, before) << x << "," << y;  // mask off
        }
        if (test::IsSpeck(x, y)) largestDarkening = std::max(largestDarkening, before - after);
      }
    }
  }
  EXPECT_GT(largestDarkening, 0.1f);  // the specks were pulled down

  SharedImage output;
  ASSERT_TRUE(engine.GetOutputImage(output, nullptr));
  EXPECT_EQ(output->channels, 4);
  EXPECT_EQ(output->data[0], result.data[0]);
}

// The portrait scale decides the scale the network works at: each of the
// three gives its own result on the same portrait, none brightens anything,
// and the skin between the specks stays exactly as it was.
TEST(RealNetwork, EachPortraitScaleGivesItsOwnResult) {
  constexpr int kSide = 1400;
  test::ScratchFolder folder("portrait-scales");
  test::WriteSpeckledSkin(folder / "skin.png", kSide, kSide);

  PhotoCreator engine(true);
  ASSERT_TRUE(engine.Init(3));
  // The largest scale factor makes this small photo count as a large one:
  // tile counts 9, 4 and 3.
  engine.predictor.scaleFactor = 400.0f;
  ASSERT_TRUE(engine.LoadInferenceLibraries(nullptr, nullptr, 3)) << engine.errorQueue.Peek().text;
  ASSERT_TRUE(engine.LoadModels(3, false)) << engine.errorQueue.Peek().text;
  ASSERT_TRUE(engine.LoadImageFile(folder / "skin.png")) << engine.errorQueue.Peek().text;
  engine.SetEffectStrength(1.0f);

  const ImageBuffer& photo = engine.inputImage;
  std::vector<std::vector<float>> results;
  for (int scale : {kPortraitCloseUp, kPortraitHalfLength, kPortraitFullLength}) {
    SCOPED_TRACE(scale);
    engine.SetPortraitScaleMode(scale);
    ASSERT_TRUE(engine.UpdateImage(false, {}, true)) << engine.errorQueue.Peek().text;
    const ImageBuffer& result = *engine.resultImage;
    float largestDarkening = 0.0f;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        for (int k = 0; k < 3; ++k) {
          const std::size_t i = (std::size_t(y) * kSide + x) * 3 + k;
          ASSERT_LE(result.data[i], photo.data[i]) << x << "," << y;
          if (!test::IsSpeck(x, y)) {
            ASSERT_EQ(result.data[i], photo.data[i]) << x << "," << y;
          }
          largestDarkening = std::max(largestDarkening, photo.data[i] - result.data[i]);
        }
      }
    }
    EXPECT_GT(largestDarkening, 0.02f);
    results.emplace_back(result.data, result.data + std::size_t(kSide) * kSide * 3);
  }
  EXPECT_NE(results[0], results[1]);
  EXPECT_NE(results[1], results[2]);
  EXPECT_NE(results[0], results[2]);
}

}  // namespace
}  // namespace tarsel
