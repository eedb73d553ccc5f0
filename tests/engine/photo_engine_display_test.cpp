// An opened photo on screen: display size, monitor colours, the two views.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/photo_engine.h"
#include "platform/monitor_profile.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "ui/monitor_tracker.h"

namespace tarsel {
namespace {

using test::PhotoLayout;
using test::TestPhoto;

class ShownPhoto : public ::testing::Test {
 protected:
  ShownPhoto() {
    engine.standalone = true;
    engine.hasPortraitScaleOptions = false;
    // As if the window were open: uploads fill the slots.
    engine.textureUploadsEnabled = true;
  }
  ~ShownPhoto() override { platform::PublishMonitorIccProfilePath({}); }

  std::filesystem::path Photo(const std::string& name, const TestPhoto& photo) {
    const auto path = folder / name;
    test::WriteTestPhoto(path, photo);
    return path;
  }
  std::filesystem::path PublishAdobeRgbMonitor() {
    const auto bytes = test::AdobeRgbProfile();
    const auto path = folder / "monitor.icc";
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    platform::PublishMonitorIccProfilePath(path);
    return path;
  }
  const float* ViewPixel(TextureSlot& slot, int x, int y) {
    const Texture* texture = slot.Peek();
    EXPECT_NE(texture, nullptr);
    return texture->Pixels() + (static_cast<std::int64_t>(y) * texture->Width() + x) * 4;
  }

  test::ScratchFolder folder{"display"};
  PhotoEngine engine;
};

TEST_F(ShownPhoto, LoadedPhotoFillsBothViewsAtItsOwnSize) {
  ASSERT_TRUE(engine.LoadImageFile(Photo("quadrants.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 64, 32))));
  EXPECT_EQ(engine.displayWidth, 64);
  EXPECT_EQ(engine.displayHeight, 32);
  EXPECT_EQ(engine.displayScale, 1.0f);
  EXPECT_TRUE(engine.processingRunning);
  EXPECT_EQ(engine.imageHandler.rgbTransform, nullptr);  // sRGB photo, sRGB monitor: nothing to transform

  engine.RefreshView();
  EXPECT_FALSE(engine.predictor.resultValid);
  ASSERT_FALSE(engine.processedTexture.Empty());
  ASSERT_FALSE(engine.unprocessedTexture.Empty());
  const float* topLeft = ViewPixel(engine.unprocessedTexture, 3, 3);  // red quadrant
  EXPECT_NEAR(topLeft[0], 1.0f, 1e-3);
  EXPECT_NEAR(topLeft[1], 0.0f, 1e-3);
  EXPECT_EQ(topLeft[3], 1.0f);
  const float* bottomRight = ViewPixel(engine.processedTexture, 60, 30);  // white quadrant
  EXPECT_NEAR(bottomRight[2], 1.0f, 1e-3);
  EXPECT_EQ(engine.bottomBarHeight, 60);
  EXPECT_EQ(engine.batchStripHeight, 182);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST_F(ShownPhoto, TheBatchThreadsRefreshLeavesTheGuisBands) {
  ASSERT_TRUE(engine.LoadImageFile(Photo("a.png", TestPhoto(FIF_PNG))));
  engine.uiScale = 2.0f;
  // As the batch thread refreshes the views of each photo it loads.
  std::thread([&] { engine.RefreshView(); }).join();
  EXPECT_FALSE(engine.processedTexture.Empty());
  EXPECT_EQ(engine.batchStripHeight, 0);
  EXPECT_EQ(engine.bottomBarHeight, 0);
  engine.RefreshView();  // the GUI thread's own
  EXPECT_EQ(engine.batchStripHeight, 364);
  EXPECT_EQ(engine.bottomBarHeight, 120);
}

TEST_F(ShownPhoto, LargePhotoIsShownAt3000PixelsAndRightColours) {
  ASSERT_TRUE(engine.LoadImageFile(Photo("wide.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 6000, 16))));
  EXPECT_EQ(engine.displayWidth, 3000);
  EXPECT_EQ(engine.displayHeight, 8);
  EXPECT_EQ(engine.displayScale, 0.5f);
  EXPECT_EQ(engine.displayImage.width, 3000);
  engine.RefreshView();
  const float* green = ViewPixel(engine.unprocessedTexture, 2990, 1);
  EXPECT_NEAR(green[0], 0.0f, 1e-3);
  EXPECT_NEAR(green[1], 1.0f, 1e-3);
}

TEST_F(ShownPhoto, MonitorProfileChangeRebuildsTheUnprocessedView) {
  ASSERT_TRUE(engine.LoadImageFile(Photo("quadrants.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 64, 32))));
  engine.RefreshView();
  Texture* before = engine.unprocessedTexture.Peek();

  PublishAdobeRgbMonitor();
  engine.UpdateMonitorProfile();
  ASSERT_NE(engine.unprocessedTexture.Peek(), before);
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 1u);

  // Pure sRGB red as LittleCMS puts it on an Adobe RGB screen.
  const auto adobe = test::AdobeRgbProfile();
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE monitor = cmsOpenProfileFromMem(adobe.data(), static_cast<cmsUInt32Number>(adobe.size()));
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_FLT, monitor, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
  const float red[3] = {1.0f, 0.0f, 0.0f};
  float expected[3];
  cmsDoTransform(transform, red, expected, 1);
  cmsDeleteTransform(transform);
  cmsCloseProfile(monitor);
  cmsCloseProfile(srgb);
  // An 8-bit photo goes through the 8-bit transform: within a third of a level.
  const float* shown = ViewPixel(engine.unprocessedTexture, 3, 3);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], std::clamp(expected[c], 0.0f, 1.0f), 0.34f / 255) << c;
  EXPECT_LT(expected[1], 0.2f);  // a visible change, not the identity
  EXPECT_GT(std::fabs(expected[0] - 1.0f) + std::fabs(expected[1]), 0.05f);

  // The same profile again changes nothing.
  engine.UpdateMonitorProfile();
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 1u);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

// A photo with alpha is shown with its transparency, also when reduced to
// the display size and when its colours are converted into the monitor's.
TEST_F(ShownPhoto, PhotoWithAlphaShowsItsTransparency) {
  struct Case {
    const char* name;
    int width, height;
    bool adobeRgbMonitor;
  };
  for (const Case& c : {Case{"in the monitor's colours", 40, 20, false},
                        Case{"reduced to the display size", 3200, 40, false},
                        Case{"converted for an Adobe RGB monitor", 40, 20, true}}) {
    SCOPED_TRACE(c.name);
    if (c.adobeRgbMonitor) PublishAdobeRgbMonitor();
    ASSERT_TRUE(engine.LoadImageFile(Photo("alpha.png", TestPhoto(FIF_PNG, PhotoLayout::kRgba, c.width, c.height))));
    ASSERT_EQ(engine.inputImage.channels, 4);
    engine.RefreshView();
    const int w = engine.displayWidth, h = engine.displayHeight;
    // One point well inside each quadrant, in the photo's quadrant order.
    const int points[4][2] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int q = 0; q < 4; ++q) {
      const int x = points[q][0], y = points[q][1];
      const float expected = test::QuadrantAlpha(x * c.width / w, y * c.height / h, c.width, c.height) / 255.0f;
      for (TextureSlot* view : {&engine.unprocessedTexture, &engine.processedTexture}) {
        EXPECT_NEAR(ViewPixel(*view, x, y)[3], expected, 1e-3) << "quadrant " << q;
      }
    }
    engine.FreeImageBuffers(false);
    platform::PublishMonitorIccProfilePath({});
  }
}

// An engine whose work buffers cannot be had.
class NoMemoryEngine : public PhotoEngine {
 public:
  bool AllocateWorkBuffers() override {
    ReportError("Allocation Error", "Not enough RAM to process the image!");
    return false;
  }
};

TEST(ShownPhotoFailure, FailedSetDisplayImageLeavesNothingToDraw) {
  test::ScratchFolder folder("display-failure");
  const auto path = folder / "photo.png";
  test::WriteTestPhoto(path, TestPhoto(FIF_PNG, PhotoLayout::kRgb, 64, 32));
  NoMemoryEngine engine;
  engine.standalone = true;
  engine.textureUploadsEnabled = true;
  EXPECT_FALSE(engine.LoadImageFile(path));
  EXPECT_FALSE(engine.processingRunning);
  EXPECT_FALSE(engine.inputImage.HasPixels());
  EXPECT_FALSE(engine.displayImage.HasPixels());
  EXPECT_EQ(engine.errorQueue.Take().title, "Allocation Error");
  engine.RefreshView();  // nothing to show: no view, no further error
  EXPECT_TRUE(engine.processedTexture.Empty());
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
  engine.FreeImageBuffers(false);
}

TEST_F(ShownPhoto, MonitorChangeWaitsWhileTheEngineIsBusy) {
  test::ScopedEnvironment environment;
  environment.Set("DISPLAY", std::nullopt);  // no X server: the monitor reads as sRGB
  ASSERT_TRUE(engine.LoadImageFile(Photo("quadrants.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 64, 32))));
  engine.RefreshView();
  PublishAdobeRgbMonitor();
  engine.UpdateMonitorProfile();  // the photo now has the Adobe RGB monitor's colours
  ASSERT_FALSE(engine.imageHandler.monitorProfilePath.empty());

  MonitorTracker monitors(nullptr);
  engine.processingRunning = true;
  EXPECT_FALSE(monitors.ApplyPendingChange(engine));
  engine.processingRunning = false;
  engine.busyCounter = 1;  // a worker that has not ended yet
  EXPECT_FALSE(monitors.ApplyPendingChange(engine));
  EXPECT_FALSE(engine.imageHandler.monitorProfilePath.empty());

  engine.busyCounter = 0;
  Texture* before = engine.unprocessedTexture.Peek();
  EXPECT_TRUE(monitors.ApplyPendingChange(engine));
  EXPECT_TRUE(engine.imageHandler.monitorProfilePath.empty());
  EXPECT_NE(engine.unprocessedTexture.Peek(), before);
  EXPECT_NEAR(ViewPixel(engine.unprocessedTexture, 3, 3)[1], 0.0f, 1e-3);  // sRGB red again
  EXPECT_FALSE(monitors.ApplyPendingChange(engine));                        // nothing left to apply
}

TEST(MonitorChange, OnlyWhenNothingRuns) {
  EXPECT_TRUE(MayApplyMonitorChange(false, false));
  EXPECT_FALSE(MayApplyMonitorChange(true, false));
  EXPECT_FALSE(MayApplyMonitorChange(false, true));
}

}  // namespace
}  // namespace tarsel
