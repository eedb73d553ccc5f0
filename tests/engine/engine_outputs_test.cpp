// The engine's outputs: the output image of the save and a host, the result
// copy and the layer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/photo_creator.h"
#include "test_support/engine_photo.h"
#include "test_support/owned_image.h"

namespace tarsel {
namespace {

// A tool engine holding a photo and a result of its size, with the update
// step's answer chosen by the test.
class OutputEngine : public PhotoCreator {
 public:
  OutputEngine(int width, int height) : PhotoCreator(true) {
    test::GivePhotoWithResult(*this, width, height);
  }
  bool UpdateImage(bool applyToDisplay, HostProgressCallback progressCallback, bool force) override {
    EXPECT_FALSE(applyToDisplay);
    EXPECT_FALSE(force);
    if (progressCallback) progressCallback(this, 50.0f);
    if (updateSucceeds && composes) resultComposed = true;
    return updateSucceeds;
  }
  bool updateSucceeds = true;
  bool composes = true;  // a step that succeeds without composing had nothing to do
};

TEST(GetOutputImage, CopiesTheResultIntoANewRgbaImage) {
  OutputEngine engine(3, 2);
  for (int i = 0; i < 6; ++i) {
    engine.resultImage->data[3 * i] = -0.5f;
    engine.resultImage->data[3 * i + 1] = 0.25f * static_cast<float>(i);
    engine.resultImage->data[3 * i + 2] = 1.25f;
  }
  std::vector<float> heard;
  SharedImage output;
  ASSERT_TRUE(engine.GetOutputImage(output, [&](PhotoEngine*, float percent) { heard.push_back(percent); }));
  EXPECT_EQ(heard, (std::vector<float>{50.0f, 99.0f}));
  ASSERT_EQ(output->channels, 4);
  ASSERT_EQ(output->width, 3);
  ASSERT_EQ(output->height, 2);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(output->data[4 * i], 0.0f);
    EXPECT_EQ(output->data[4 * i + 1], 0.25f * static_cast<float>(i));
    EXPECT_EQ(output->data[4 * i + 2], 1.25f);
    EXPECT_EQ(output->data[4 * i + 3], 1.0f);
  }
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST(GetOutputImage, ReportsEachFailureUnderItsTitle) {
  const struct {
    const char* name;
    bool updateSucceeds;
    bool composes;
    bool hasResult;
    const char* title;
    const char* text;
  } cases[] = {
      {"update step failed", false, true, true, "GetOutputImage error", "UpdateImage failed"},
      {"no result", true, true, false, "Output Image Error",
       "Image data is missing. Please check that you have enough RAM available"},
      // A batch or a worker owned the processing, and the result was
      // allocated for this photo but never filled.
      {"result never composed", true, false, true, "Output Image Error", "The image has not been processed"},
  };
  for (const auto& c : cases) {
    OutputEngine engine(3, 2);
    engine.updateSucceeds = c.updateSucceeds;
    engine.composes = c.composes;
    if (!c.hasResult) engine.resultImage.Release();
    SharedImage output;
    EXPECT_FALSE(engine.GetOutputImage(output, nullptr)) << c.name;
    EXPECT_EQ(output->data, nullptr) << c.name;
    const auto error = engine.errorQueue.Take();
    EXPECT_EQ(error.title, c.title) << c.name;
    EXPECT_EQ(error.text, c.text) << c.name;
  }
}

TEST(GetResultImage, FillsOnlyImagesOfThePhotosSize) {
  OutputEngine engine(3, 2);
  test::OwnedImage rgb(3, 2, 3), rgba(3, 2, 4), smaller(2, 2, 4);
  engine.resultImage->data[0] = 0.5f;
  engine.composes = false;
  EXPECT_FALSE(engine.GetResultImage(rgb.buffer, true));  // allocated, and the update step composes nothing
  // A result that the view's strength changes left unblended is blended
  // for the caller first.
  engine.composes = true;
  EXPECT_TRUE(engine.GetResultImage(rgb.buffer, true));
  EXPECT_TRUE(engine.resultComposed);
  EXPECT_EQ(rgb.buffer.data[0], 1.0f);
  EXPECT_TRUE(engine.GetResultImage(rgba.buffer, false));
  EXPECT_EQ(rgba.buffer.data[0], 0.5f);
  smaller.Fill({-9.0f, -9.0f, -9.0f, -9.0f});
  EXPECT_FALSE(engine.GetResultImage(smaller.buffer, false));
  EXPECT_EQ(smaller.buffer.data[0], -9.0f);
  engine.resultImage.Release();
  EXPECT_FALSE(engine.GetResultImage(rgba.buffer, false));
}

TEST(GetLayerOutput, NeedsAResultAndAFourChannelNetworkOutputOfThePhotosSize) {
  OutputEngine engine(2, 1);
  std::vector<float> network{0.1f, 0.2f, 0.3f, 1.5f, 0.4f, 0.5f, 0.6f, 0.5f};
  test::OwnedImage layer(2, 1, 4), rgb(2, 1, 3), wider(3, 1, 4);
  EXPECT_FALSE(engine.GetLayerOutput(layer.buffer, false));  // no network output yet

  engine.networkOutput = CorvaneImage{2, 1, 4, network.data()};
  ASSERT_TRUE(engine.GetLayerOutput(layer.buffer, false));
  EXPECT_EQ(std::vector<float>(layer.buffer.data, layer.buffer.data + 8),
            (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f, 0.4f, 0.5f, 0.6f, 0.5f}));
  EXPECT_FALSE(engine.GetLayerOutput(rgb.buffer, false));
  EXPECT_FALSE(engine.GetLayerOutput(wider.buffer, false));

  engine.networkOutput = CorvaneImage{2, 1, 3, network.data()};
  EXPECT_FALSE(engine.GetLayerOutput(layer.buffer, false));
  engine.networkOutput = CorvaneImage{2, 1, 4, network.data()};
  engine.resultImage.Release();
  EXPECT_FALSE(engine.GetLayerOutput(layer.buffer, false));
  engine.networkOutput = CorvaneImage{};
}

TEST(GetExtraOutput, TheEngineHasNone) {
  PhotoEngine engine;
  EXPECT_TRUE(engine.GetExtraOutput("anything").empty());
}

}  // namespace
}  // namespace tarsel
