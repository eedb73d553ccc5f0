// The tool's update step over a photo taken over by SetDisplayImage, with a
// fake inference library whose network answers 0.25 everywhere (alpha too).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/block_reuse_scope.h"
#include "engine/photo_creator.h"
#include "test_support/fake_corvane_table.h"

namespace tarsel {
namespace {

using test::FakeCorvane;

FakeCorvane& Fake() { return FakeCorvane::Script(); }

class UpdateEngine : public PhotoCreator {
 public:
  explicit UpdateEngine(int channels = 3, int width = 40, int height = 30) : PhotoCreator(true) {
    FakeCorvane::Reset();
    libraries.push_back(test::MakeFakeLibrary("main"));
    libraries.push_back(test::MakeFakeLibrary("regression"));
    imageHandler.image.Allocate(width, height, channels);
    for (std::int64_t i = 0; i < imageHandler.image.ValueCount(); ++i) {
      imageHandler.image.data[i] = (channels == 4 && i % 4 == 3) ? 0.9f : 0.5f;
    }
    shown = SetDisplayImage(imageHandler.image);
  }
  // Every value of `image`'s colour channels (the first three).
  static bool AllColours(const ImageBuffer& image, float value) {
    for (std::int64_t p = 0; p < image.PixelCount(); ++p) {
      for (int k = 0; k < 3; ++k) {
        if (image.data[p * image.channels + k] != value) return false;
      }
    }
    return true;
  }
  // Whether every pixel of the processed view is the 8-bit grey `level`,
  // opaque.
  bool ShowsGrey(std::uint8_t level) {
    const Texture* view = processedTexture.Peek();
    if (view == nullptr || !view->EightBit() || view->Width() != displayWidth || view->Height() != displayHeight)
      return false;
    for (int i = 0; i < view->Width() * view->Height() * 4; ++i) {
      if (view->Bytes()[i] != (i % 4 == 3 ? 255 : level)) return false;
    }
    return true;
  }
  bool shown = false;
};

// Photo 0.5, network 0.25 with alpha 0.25, full mask, strength 0.5:
// alpha = 0.125, 0.25 × 0.125 + 0.5 × 0.875.
constexpr float kBlended = 0.46875f;

TEST(UpdateImage, PredictsOnceThenOnlyBlends) {
  UpdateEngine engine;
  engine.textureUploadsEnabled = true;  // as in a window
  ASSERT_TRUE(engine.shown);
  EXPECT_TRUE(engine.processingRunning);  // raised by taking the photo over
  EXPECT_FALSE(engine.resultComposed);    // allocated, not filled
  ASSERT_TRUE(engine.UpdateImage(false, {}, true));
  EXPECT_EQ(Fake().predictions, 1);
  EXPECT_TRUE(UpdateEngine::AllColours(*engine.resultImage, kBlended));
  EXPECT_TRUE(engine.resultComposed);
  EXPECT_FALSE(engine.processingRunning);
  EXPECT_TRUE(UpdateEngine::AllColours(engine.displayImage, 0.5f));  // not applied to the display

  engine.SetEffectStrength(1.0f);
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));
  EXPECT_EQ(Fake().predictions, 1);  // the stored output is still valid
  EXPECT_TRUE(UpdateEngine::AllColours(*engine.resultImage, 0.4375f));
  // Shown as the screen would show the floats: 0.4375 × 255 = 111.56.
  EXPECT_TRUE(engine.ShowsGrey(112));
  EXPECT_TRUE(UpdateEngine::AllColours(engine.displayImage, 0.5f));  // still the photo, for the other view

  const struct {
    const char* name;
    std::function<void(UpdateEngine&)> change;
    bool predicts;
  } changes[] = {
      {"strength", [](UpdateEngine& e) { e.SetEffectStrength(0.3f); }, false},
      {"models reloaded", [](UpdateEngine& e) { e.predictor.imageDirty = true; }, true},
      {"result invalidated", [](UpdateEngine& e) { e.predictor.resultValid = false; }, true},
      {"portrait scale with the same count", [](UpdateEngine& e) { e.SetPortraitScaleMode(3); }, false},
      {"tile count moved", [](UpdateEngine& e) { e.predictor.tileCount = 5; }, true},
  };
  for (const auto& c : changes) {
    const int before = Fake().predictions;
    c.change(engine);
    ASSERT_TRUE(engine.UpdateImage(false, {}, true)) << c.name;
    EXPECT_EQ(Fake().predictions - before, c.predicts ? 1 : 0) << c.name;
  }
}

TEST(UpdateImage, TheMaskAndTheStrengthScaleTheEffect) {
  UpdateEngine engine;
  std::fill(engine.mask.begin(), engine.mask.end(), 0);
  engine.mask[0] = 255;
  engine.effectStrength = 50.0f;  // as a settings text may store it: used as 1
  ASSERT_TRUE(engine.UpdateImage(false, {}, true));
  EXPECT_EQ(engine.resultImage->data[0], 0.4375f);
  EXPECT_EQ(engine.resultImage->data[3], 0.5f);  // second pixel, mask off
}

TEST(UpdateImage, MaskPreviewGoesToTheDisplayOnlyWhileLookingAtOrPaintingTheMask) {
  const struct {
    const char* name;
    bool previewMode;
    int tool;
    bool applyToDisplay;
    bool preview;
  } cases[] = {
      {"hold to view mask", true, kMaskToolPan, true, true},
      {"brush", false, kMaskToolBrush, true, true},
      {"eraser", false, kMaskToolEraser, true, true},
      // The steps of a save, the batch and a host blend whatever is shown.
      {"hold to view mask without display", true, kMaskToolPan, false, false},
      {"brush without display", false, kMaskToolBrush, false, false},
      {"pan", false, kMaskToolPan, true, false},
  };
  for (const auto& c : cases) {
    UpdateEngine engine;
    engine.textureUploadsEnabled = true;
    std::fill(engine.resultImage->data, engine.resultImage->data + engine.resultImage->ValueCount(), -1.0f);
    engine.previewMode = c.previewMode;
    engine.maskTool = c.tool;
    ASSERT_TRUE(engine.UpdateImage(c.applyToDisplay, {}, true)) << c.name;
    // The preview dims red to 30 % where the network's alpha (0.25) is high
    // enough: 5 × 0.25 > 0.5, so red stays; green shows |ΔG| + |ΔR| × s × m.
    const float* pixel = engine.displayImage.data;
    if (c.preview) {
      EXPECT_EQ(pixel[0], 0.5f) << c.name;
      EXPECT_EQ(pixel[1], 0.25f) << c.name;  // (0.25 + 0.25) × 0.5
      const Texture* view = engine.processedTexture.Peek();
      ASSERT_TRUE(view && view->EightBit()) << c.name;
      EXPECT_EQ(view->Bytes()[1], 64) << c.name;  // 0.25 × 255 = 63.75
      EXPECT_TRUE(UpdateEngine::AllColours(*engine.resultImage, -1.0f)) << c.name << ": the result is left alone";
    } else {
      EXPECT_TRUE(UpdateEngine::AllColours(*engine.resultImage, kBlended)) << c.name;
      EXPECT_EQ(pixel[1], 0.5f) << c.name;  // the photo's picture is left alone
      // 0.46875 × 255 = 119.53; without the display the view keeps the photo.
      EXPECT_EQ(engine.ShowsGrey(120), c.applyToDisplay) << c.name;
    }
  }
}

// A save's step (the result only) after the view was shown: the view keeps
// what it showed, the blended result or the mask preview, and is not
// replaced by the unprocessed photo or a preview left in the display image.
TEST(UpdateImage, AStepWithoutDisplayLeavesTheViewAsItWas) {
  const struct {
    const char* name;
    bool previewMode;
    std::uint8_t shownGreen;  // of the processed view's first pixel
  } cases[] = {
      {"result shown", false, 120},  // 0.46875 × 255 = 119.53
      {"mask preview shown", true, 64},
  };
  for (const auto& c : cases) {
    UpdateEngine engine;
    engine.textureUploadsEnabled = true;
    engine.previewMode = c.previewMode;
    ASSERT_TRUE(engine.UpdateImage(true, {}, true)) << c.name;
    const Texture* before = engine.processedTexture.Peek();
    ASSERT_TRUE(before && before->EightBit()) << c.name;
    ASSERT_EQ(before->Bytes()[1], c.shownGreen) << c.name;

    engine.SetEffectStrength(1.0f);
    ASSERT_TRUE(engine.UpdateImage(false, {}, true)) << c.name;
    EXPECT_TRUE(UpdateEngine::AllColours(*engine.resultImage, 0.4375f)) << c.name << ": the result is up to date";
    const Texture* after = engine.processedTexture.Peek();
    ASSERT_TRUE(after && after->EightBit()) << c.name;
    EXPECT_EQ(after, before) << c.name;
    EXPECT_EQ(after->Bytes()[1], c.shownGreen) << c.name;
  }
}

TEST(UpdateImage, AnRgbaPhotoIsBlendedOnItsColourChannels) {
  UpdateEngine engine(4);
  ASSERT_TRUE(engine.UpdateImage(false, {}, true));
  EXPECT_EQ(engine.resultImage->channels, 3);
  EXPECT_TRUE(UpdateEngine::AllColours(*engine.resultImage, kBlended));
  EXPECT_EQ(Fake().lastInput.channels, 3);
}

// The command line shows nothing and blends each photo once: the result is
// written over the photo's pixels, which it takes; an RGBA photo keeps its own.
TEST(UpdateImage, WithoutADisplayTheResultTakesThePhotosPixels) {
  for (const int channels : {3, 4}) {
    FakeCorvane::Reset();
    UpdateEngine engine(channels);
    engine.displayWanted = false;
    engine.FreeImageBuffers(false);
    ASSERT_TRUE(engine.imageHandler.image.Allocate(40, 30, channels));
    std::fill_n(engine.imageHandler.image.data, engine.imageHandler.image.ValueCount(), 0.5f);
    ASSERT_TRUE(engine.SetDisplayImage(engine.imageHandler.image));
    const float* photo = engine.imageHandler.image.data;
    ASSERT_TRUE(engine.UpdateImage(false, {}, true));
    EXPECT_TRUE(UpdateEngine::AllColours(*engine.resultImage, kBlended)) << channels;
    EXPECT_EQ(engine.resultImage->data == photo, channels == 3) << channels;
    // The photo's block moved to the result: the photo keeps no pixels of its own.
    EXPECT_EQ(engine.imageHandler.image.data == nullptr, channels == 3) << channels;

    // Asked again, the result stands as it was composed: the photo is gone.
    engine.SetEffectStrength(1.0f);
    ASSERT_TRUE(engine.UpdateImage(false, {}, true));
    EXPECT_EQ(Fake().predictions, 1);
    EXPECT_TRUE(UpdateEngine::AllColours(*engine.resultImage, channels == 3 ? kBlended : 0.4375f)) << channels;
    engine.FreeImageBuffers(false);
    EXPECT_EQ(engine.resultImage->data, nullptr) << channels;
    EXPECT_FALSE(engine.resultComposed) << channels;
  }

  // In a run of photos the next one takes the block that holds the pixels,
  // not the untouched one that the result left.
  FakeCorvane::Reset();
  UpdateEngine engine;
  engine.displayWanted = false;
  const BlockReuseScope run(engine);
  engine.FreeImageBuffers(false);
  engine.imageHandler.nextImageBlock = OwnedImage();
  ASSERT_TRUE(engine.imageHandler.image.Allocate(40, 30, 3));
  ASSERT_TRUE(engine.SetDisplayImage(engine.imageHandler.image));
  const float* photo = engine.imageHandler.image.data;
  ASSERT_TRUE(engine.UpdateImage(false, {}, true));
  engine.FreeImageBuffers(false);
  EXPECT_EQ(engine.imageHandler.nextImageBlock.data, photo);
}

TEST(UpdateImage, ReturnsAtOnceWhileAWorkerRunsUnlessForced) {
  UpdateEngine engine;
  engine.busyCounter = 1;
  EXPECT_TRUE(engine.UpdateImage(false, {}, false));
  EXPECT_EQ(Fake().predictions, 0);
  EXPECT_TRUE(engine.processingRunning);
  engine.busyCounter = 0;
}

TEST(UpdateImage, MissingImagesFailWithOrWithoutAMessage) {
  UpdateEngine noPhoto;
  noPhoto.inputImage = ImageBuffer();
  EXPECT_FALSE(noPhoto.UpdateImage(false, {}, true));
  EXPECT_FALSE(noPhoto.errorQueue.ErrorPending());

  UpdateEngine noResult;
  noResult.resultImage.Release();
  EXPECT_FALSE(noResult.UpdateImage(false, {}, true));
  auto error = noResult.errorQueue.Take();
  EXPECT_EQ(error.title, "Process Image Error");
  EXPECT_EQ(error.text, "Not enough RAM");

  UpdateEngine shortMask;
  shortMask.mask.pop_back();
  EXPECT_FALSE(shortMask.UpdateImage(false, {}, true));
  EXPECT_EQ(shortMask.errorQueue.Take().text, "Not enough RAM");

  UpdateEngine failing;
  Fake().returnsOutput = false;
  Fake().errorText = "no device";
  EXPECT_FALSE(failing.UpdateImage(false, {}, true));
  EXPECT_EQ(failing.errorQueue.Take().text, "no device Failed to process image");
  EXPECT_FALSE(failing.processingRunning);
}

TEST(UpdateImage, APhotoTooSmallToSendFailsWithTheReasonAndLeavesNoResult) {
  UpdateEngine engine(3, 4, 4);
  ASSERT_TRUE(engine.shown);
  EXPECT_FALSE(engine.UpdateImage(false, {}, true));
  EXPECT_EQ(Fake().predictions, 0);
  EXPECT_EQ(engine.errorQueue.Take().text, "The photo is too small to retouch (4 × 4 pixels or less)");
  EXPECT_FALSE(engine.resultComposed);
  SharedImage output;
  EXPECT_FALSE(engine.GetOutputImage(output, nullptr));
  EXPECT_EQ(output->data, nullptr);
}

TEST(UpdateImage, TheHostHearsTheProgress) {
  UpdateEngine engine;
  Fake().progressCalls = {0.0f, 100.0f};
  std::vector<float> heard;
  ASSERT_TRUE(engine.UpdateImage(false, [&](PhotoEngine*, float percent) { heard.push_back(percent); }, true));
  EXPECT_EQ(heard, (std::vector<float>{1.0f, 99.0f}));
}

// The bar starts empty for each photo, not full from the work before, and
// is full only when the result is there, not when the network is done.
TEST(UpdateImage, TheProgressBarShowsTheWholeUpdate) {
  UpdateEngine engine;
  engine.progress = 1.0f;  // as the last photo's work left it
  ASSERT_TRUE(engine.SetDisplayImage(engine.imageHandler.image));
  EXPECT_FLOAT_EQ(engine.progress, 0.0f);

  Fake().progressCalls = {0.0f, 50.0f, 100.0f};
  float afterPrediction = -1;
  Fake().duringPrediction = [&] { afterPrediction = engine.progress; };
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));
  EXPECT_GT(afterPrediction, 0.5f);
  EXPECT_LT(afterPrediction, 1.0f);
  EXPECT_FLOAT_EQ(engine.progress, 1.0f);

  engine.progress = 1.0f;
  engine.predictor.resultValid = false;
  Fake().progressCalls = {};
  Fake().duringPrediction = [&] { afterPrediction = engine.progress; };
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));
  EXPECT_FLOAT_EQ(afterPrediction, 0.0f);  // a new prediction starts from empty
}

TEST(AllocateWorkBuffers, MakesAFullMaskAThreeChannelResultAndTheDisplayImage) {
  UpdateEngine engine(4, 40, 30);
  ASSERT_TRUE(engine.shown);
  EXPECT_EQ(engine.mask.size(), 40u * 30u);
  EXPECT_TRUE(std::all_of(engine.mask.begin(), engine.mask.end(), [](std::uint8_t m) { return m == 255; }));
  EXPECT_EQ(engine.resultImage->channels, 3);
  EXPECT_EQ(engine.resultImage->width, 40);
  EXPECT_EQ(engine.displayImage.channels, 4);

  PhotoEngine base;  // the engine without the tool keeps the photo's channels
  base.imageHandler.image.Allocate(8, 6, 4);
  ASSERT_TRUE(base.SetDisplayImage(base.imageHandler.image));
  EXPECT_EQ(base.resultImage->channels, 4);

  UpdateEngine tooBig;
  tooBig.displayWidth = -1;  // a size no block can have
  EXPECT_FALSE(tooBig.AllocateWorkBuffers());
  const auto error = tooBig.errorQueue.Take();
  EXPECT_EQ(error.title, "Allocation Error");
  EXPECT_EQ(error.text, "Not enough memory RAM!");
}

TEST(SetDisplayImage, MeasuresThePortraitScaleAndSetsTheTileCount) {
  UpdateEngine engine;
  EXPECT_EQ(Fake().regressions, 1);
  EXPECT_TRUE(engine.faceSizeMeasured);
  EXPECT_EQ(engine.predictor.tileCount, 1);
}

TEST(FreeImageBuffers, ReleasesTheWorkImagesAndTheLibrarysOutput) {
  UpdateEngine engine;
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));
  engine.FreeImageBuffers(false);
  EXPECT_EQ(engine.resultImage->data, nullptr);
  EXPECT_EQ(engine.displayImage.data, nullptr);
  EXPECT_EQ(engine.inputImage.data, nullptr);
  EXPECT_TRUE(engine.mask.empty());
  EXPECT_EQ(engine.networkOutput.data, nullptr);
  EXPECT_EQ(Fake().imagesDeallocated, 2);  // one per library instance
  EXPECT_FALSE(engine.UpdateImage(false, {}, true));
}

}  // namespace
}  // namespace tarsel
