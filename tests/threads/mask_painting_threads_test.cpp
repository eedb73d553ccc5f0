// The mask painted on the GUI thread while the processing worker blends with
// it, the strength slider's one new blend per change, and the processed
// view's pictures made on the blend's threads while the GUI thread lets the
// pictures before go.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/photo_creator.h"
#include "imagefiles/color_transform.h"
#include "pixels/blended_picture.h"
#include "pixels/darken_blend.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

constexpr int kWidth = 240, kHeight = 160;

// The tool with a photo shown and a network output that stays valid, so
// every pass of the worker is a blend (or a mask preview) of the current
// mask; it counts its passes.
class BlendingEngine : public PhotoCreator {
 public:
  BlendingEngine() : PhotoCreator(true), network_(static_cast<std::size_t>(kWidth) * kHeight * 4) {
    OwnedImage& photo = imageHandler.image;
    EXPECT_TRUE(photo.Allocate(kWidth, kHeight, 3));
    for (std::int64_t i = 0; i < photo.PixelCount() * 3; ++i) photo.data[i] = 0.3f + 0.5f * static_cast<float>(i % 7) / 7;
    EXPECT_TRUE(SetDisplayImage(photo));
    errorQueue.Take();  // no portrait-scale model here
    for (std::size_t i = 0; i < network_.size(); ++i) network_[i] = i % 4 == 3 ? 1.0f : 0.1f;
    networkOutput = {kWidth, kHeight, 4, network_.data()};
    predictor.resultValid = true;
    predictor.imageDirty = false;
    predictor.lastPredictionTileCount = predictor.tileCount.load();
    processingRunning = false;
  }
  ~BlendingEngine() override { StopProcessingThread(false); }

  bool UpdateImage(bool applyToDisplay, HostProgressCallback callback, bool force) override {
    ++passes;
    return PhotoCreator::UpdateImage(applyToDisplay, callback, force);
  }

  // The result the current mask and strength must give.
  std::vector<float> ExpectedResult() {
    OwnedImage expected;
    EXPECT_TRUE(expected.Allocate(kWidth, kHeight, 3));
    EXPECT_TRUE(StartBlendWorkers(network_.data(), inputImage, expected, mask.data(), effectStrength, 4));
    return std::vector<float>(expected.data, expected.data + expected.PixelCount() * 3);
  }
  std::vector<float> Result() const {
    return std::vector<float>(resultImage->data, resultImage->data + resultImage->PixelCount() * 3);
  }

  // The processed view's picture that the current mask and strength must
  // give, made on one thread.
  std::vector<std::uint8_t> ExpectedPicture() {
    OwnedImage result;
    EXPECT_TRUE(result.Allocate(kWidth, kHeight, 3));
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(displayWidth) * displayHeight * 4);
    const DarkenBlendInputs blend{network_.data(), 4, nullptr, nullptr, mask.data(), StrengthFraction(effectStrength)};
    EXPECT_TRUE(BlendIntoPicture(blend, inputImage, result,
                                 MonitorPictureTransform(imageHandler.rgbaTransform.get(),
                                                         imageHandler.tabledTransform.get()),
                                 {picture.data(), displayWidth, displayHeight}, 1));
    return picture;
  }

  std::atomic<int> passes{0};

 private:
  std::vector<float> network_;
};

TEST(MaskPaintingThreads, PaintingWhileTheWorkerBlends) {
  BlendingEngine engine;
  engine.maskTool = kMaskToolPan;  // the right button removes: every pass blends
  engine.brushRadius = 12;
  MaskStroke stroke;
  for (int i = 0; i < 400; ++i) {
    const int x = (i * 7) % kWidth, y = (i * 3) % kHeight;
    engine.PaintMaskStroke(stroke, x, y, i % 20 != 0, true);
    if (i % 97 == 0) engine.InvertMask();
    if (i % 151 == 0) engine.FillMask(200);
    engine.Redraw();  // the frame's decision: a worker starts or repeats its pass
  }
  // Brush and eraser passes draw the mask preview from the same copy.
  engine.maskTool = kMaskToolBrush;
  for (int i = 0; i < 100; ++i) {
    engine.PaintMaskStroke(stroke, i, kHeight / 2, i > 0, false);
    engine.Redraw();
  }
  engine.StopProcessingThread(false);
  engine.maskTool = kMaskToolPan;
  engine.viewChanged = true;
  engine.Redraw();
  engine.StopProcessingThread(false);
  EXPECT_GT(engine.passes, 1);
  EXPECT_EQ(engine.Result(), engine.ExpectedResult()) << "the last pass saw the last edit";
}

TEST(MaskPaintingThreads, AStrengthChangeBlendsOnceAndNoChangeNotAtAll) {
  BlendingEngine engine;
  engine.Redraw();
  engine.StopProcessingThread(false);
  ASSERT_EQ(engine.passes, 0) << "a valid result needs no pass";

  engine.SetEffectStrength(0.7f);
  for (int frame = 0; frame < 5; ++frame) {
    engine.Redraw();
    engine.StopProcessingThread(false);
  }
  EXPECT_EQ(engine.passes, 1);
  EXPECT_EQ(engine.Result(), engine.ExpectedResult());

  engine.SetEffectStrength(0.7f);
  engine.SetEffectStrength(3.0f);   // kept to 1
  engine.SetEffectStrength(1.0f);   // no change from that
  engine.Redraw();
  engine.StopProcessingThread(false);
  EXPECT_EQ(engine.passes, 2);
  EXPECT_FLOAT_EQ(engine.effectStrength, 1.0f);
}

TEST(MaskPaintingThreads, StrengthChangesMakeTheirPicturesWhileTheGuiLetsThePicturesBeforeGo) {
  BlendingEngine engine;
  engine.textureUploadsEnabled = true;  // as in a window
  // An Adobe RGB photo: every picture goes through the monitor transform.
  const auto adobe = test::AdobeRgbProfile();
  bool failed = false;
  std::string message;
  engine.imageHandler.SetupColorManagement(adobe.data(), adobe.size(), nullptr, failed, message);
  ASSERT_FALSE(failed);
  ASSERT_NE(engine.imageHandler.tabledTransform, nullptr);
  const auto settle = [&] {
    engine.processedTexture.SettleForDrawing(engine.textureReleaseList, [](Texture& texture) {
      texture.DropPixels();  // uploaded: its block goes back for the next picture
      return true;
    });
    engine.textureReleaseList.ReleaseAll([](std::uint32_t) {});
  };
  for (int i = 0; i < 60; ++i) {
    engine.SetEffectStrength(0.2f + 0.1f * static_cast<float>(i % 8));
    engine.Redraw();
    settle();
  }
  engine.StopProcessingThread(false);
  settle();
  engine.SetEffectStrength(0.55f);
  engine.Redraw();
  engine.StopProcessingThread(false);
  const Texture* view = engine.processedTexture.Peek();
  ASSERT_TRUE(view != nullptr && view->Bytes() != nullptr);
  const std::vector<std::uint8_t> expected = engine.ExpectedPicture();
  EXPECT_EQ(std::vector<std::uint8_t>(view->Bytes(), view->Bytes() + expected.size()), expected);
}

}  // namespace
}  // namespace tarsel
