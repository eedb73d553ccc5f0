/*
 * Tests ComputeScaledSize's arithmetic and LoadScaledImage on photos written at test time: the
 * output size, the pixel layout, orientation, the colour profile and the error texts. Each test
 * works on the fixture's ImageHandler, which receives the float RGBA image, the source bitmap, the
 * ICC profile and the transform. LoadScaledImage reports failure through its return value and
 * through the error flag and message passed by reference. Its last argument forbids enlarging.
 */
#include "imagefiles/scaled_loading.h"

#include <gtest/gtest.h>

#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::PhotoLayout;
using test::TestPhoto;

// Worked cases: 4000 × 3000 to 132 uses the factor 132 / 3000 = 0.044, and 4000 × 0.044 = 176. For
// 150 × 100 the factor is 1.32, giving 198. No-enlarge stops only factors above 1. A width of 0
// gives 0 × 0.
TEST(ComputeScaledSize, ScalesBySinglePrecisionFactorAndTruncates) {
  struct Case {
    std::int64_t width, height;
    int target;
    bool noEnlarge;
    ScaledSize size;
  };
  const Case cases[] = {
      {4000, 3000, 132, false, {176, 132}},
      {150, 100, 132, false, {198, 132}},
      {150, 100, 132, true, {150, 100}},   // never enlarged
      {400, 300, 132, true, {176, 132}},   // reduced all the same
      {10, 1000, 132, false, {1, 132}},    // 1.32 truncates to 1
      {1, 1000, 132, false, {1, 132}},     // 0.132 keeps one pixel
      {0, 10, 132, false, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComputeScaledSize(c.width, c.height, c.target, c.noEnlarge), c.size) << c.width << "x" << c.height;
}

class ScaledLoading : public ::testing::Test {
 protected:
  // The handler is reused by the whole fixture, so everything it holds is released after each
  // test.
  void TearDown() override { handler.ReleaseAll(); }
  test::ScratchFolder folder{"scaled"};
  ImageHandler handler;
  // These are output arguments that LoadScaledImage sets on failure.
  bool errorFlag = false;
  std::string message;
};

TEST_F(ScaledLoading, GreyJpegBecomesOpaqueRgbaAtTheTargetHeight) {
  const auto path = folder / "grey.jpg";
  test::WriteTestPhoto(path, TestPhoto(FIF_JPEG, PhotoLayout::kGrey, 256, 128));
  ASSERT_TRUE(LoadScaledImage(handler, path, 32, nullptr, errorFlag, message, false)) << message;
  EXPECT_FALSE(errorFlag);
  // 256 × 128 scaled to a height of 32 uses the factor 0.25, which gives a width of 64.
  ASSERT_EQ(handler.image.width, 64);
  ASSERT_EQ(handler.image.height, 32);
  ASSERT_EQ(handler.image.channels, 4);
  // Even a grey JPEG is kept as a four-channel float bitmap.
  EXPECT_EQ(FreeImage_GetImageType(handler.sourceBitmap.get()), FIT_RGBAF);
  // Every pixel must have three equal channels and an alpha of exactly 1.
  for (std::int64_t p = 0; p < handler.image.PixelCount(); ++p) {
    const float* px = handler.image.data + p * 4;
    ASSERT_EQ(px[0], px[1]);
    ASSERT_EQ(px[0], px[2]);
    ASSERT_EQ(px[3], 1.0f);
  }
  // Top row first: the top-left quadrant is the darkest.
  EXPECT_NEAR(handler.image.data[0], test::QuadrantGrey(0, 0, 64, 32) / 255.0f, 6.0f / 255.0f);
  // (31 × 64 + 63) × 4 is the first channel of the bottom-right pixel. The tolerance of 6 levels
  // allows for JPEG loss and scaling.
  EXPECT_NEAR(handler.image.data[(31 * 64 + 63) * 4], test::QuadrantGrey(63, 31, 64, 32) / 255.0f, 6.0f / 255.0f);
  // This photo has no XMP, so none is kept.
  EXPECT_EQ(handler.xmp, nullptr);
}

TEST_F(ScaledLoading, SmallPhotoIsEnlargedOnlyWhenAllowed) {
  const auto path = folder / "small.png";
  test::WriteTestPhoto(path, TestPhoto(FIF_PNG, PhotoLayout::kRgba, 150, 100));
  ASSERT_TRUE(LoadScaledImage(handler, path, 132, nullptr, errorFlag, message, false)) << message;
  EXPECT_EQ(handler.image.width, 198);
  EXPECT_EQ(handler.image.height, 132);
  // The same handler is loaded again without a release, so a second load must replace the first
  // one's image.
  ASSERT_TRUE(LoadScaledImage(handler, path, 132, nullptr, errorFlag, message, true)) << message;
  EXPECT_EQ(handler.image.width, 150);
  EXPECT_EQ(handler.image.height, 100);
  EXPECT_FLOAT_EQ(handler.image.data[3], 1.0f);  // alpha of the top-left quadrant
  // (99 × 150 + 149) × 4 + 3 is the alpha of the bottom-right pixel, which lies in the transparent
  // quadrant.
  EXPECT_FLOAT_EQ(handler.image.data[(99 * 150 + 149) * 4 + 3], 0.0f);
  EXPECT_FALSE(errorFlag);
}

TEST_F(ScaledLoading, ThumbnailsAreUprightWhateverTheFormat) {
  for (auto [format, name] : {std::pair{FIF_JPEG, "turned.jpg"}, std::pair{FIF_TIFF, "turned.tif"}}) {
    SCOPED_TRACE(name);
    TestPhoto photo(format, PhotoLayout::kRgb, 128, 64);
    // EXIF orientation 6 turns the stored 128 × 64 picture into a 64 × 128 one. At a target height
    // of 32 that becomes 16 × 32.
    photo.exifOrientation = 6;  // upright, 64 × 128
    test::WriteTestPhoto(folder / name, photo);
    ASSERT_TRUE(LoadScaledImage(handler, folder / name, 32, nullptr, errorFlag, message, false)) << message;
    ASSERT_EQ(handler.image.width, 16);
    ASSERT_EQ(handler.image.height, 32);
    // Upright, the top-left quadrant shows the stored bottom-left one (blue).
    const float* topLeft = handler.image.data + (4 * 16 + 4) * 4;
    EXPECT_GT(topLeft[2], 0.9f);
    EXPECT_LT(topLeft[0], 0.1f);
    // Released before the next format, because the handler is shared across the loop.
    handler.ReleaseAll();
  }
}

TEST_F(ScaledLoading, EmbeddedProfileIsKept) {
  TestPhoto photo(FIF_PNG);
  photo.iccProfile = test::AdobeRgbProfile();
  const auto path = folder / "adobe.png";
  test::WriteTestPhoto(path, photo);
  ASSERT_TRUE(LoadScaledImage(handler, path, 16, nullptr, errorFlag, message, false)) << message;
  // The embedded profile's bytes are kept unchanged, and a transform to RGBA is built from them.
  EXPECT_EQ(handler.iccProfile, photo.iccProfile);
  EXPECT_NE(handler.rgbaTransform, nullptr);
}

TEST_F(ScaledLoading, BadFilesFailAndLoadNothing) {
  // Every expected message holds the full path, so the folder path plus a slash is used as a
  // prefix.
  const std::string p = folder.path().string() + "/";
  test::WriteFile(folder / "noise.qqq", std::string(100, 'q'));
  test::WriteFile(folder / "noise.jpg", std::string(100, 'q'));
  std::filesystem::create_directory(folder / "folder.png");
  const auto huge = folder / "huge.png";
  test::WriteTestPhoto(huge, TestPhoto(FIF_PNG));
  // The PNG header is made to claim 40000 × 40000, which is 1600 megapixels, while the pixels stay
  // small.
  test::PatchPictureSize(huge, FIF_PNG, 40000, 40000);
  const auto bare = folder / "bare.bmp";
  test::WriteTestPhoto(bare, TestPhoto(FIF_BMP));
  // 54 bytes are the BMP file header (14) and info header (40), so the file declares a picture but
  // holds no pixel data.
  test::WriteFile(bare, test::ReadFile(bare).substr(0, 54));  // the headers, no pixels
  const std::pair<std::string, std::string> cases[] = {
      {"noise.qqq", p + "noise.qqq is not a JPEG, PNG, TIFF or BMP photo"},
      {"folder.png", "Cannot get read access to file " + p + "folder.png: is a folder"},
      {"noise.jpg", p + "noise.jpg is not a JPEG, PNG, TIFF or BMP photo"},
      {"huge.png", p + "huge.png: 40000 × 40000 pixels is over the 250-megapixel limit"},
      {"bare.bmp", "Cannot load image " + p + "bare.bmp: it holds no picture data"},
  };
  for (const auto& [name, text] : cases) {
    // Cleared for each case, so each failure must set the flag itself.
    errorFlag = false;
    EXPECT_FALSE(LoadScaledImage(handler, folder / name, 132, nullptr, errorFlag, message, false)) << name;
    EXPECT_TRUE(errorFlag);
    EXPECT_EQ(message, text);
    // A failed load leaves neither the image data nor the source bitmap behind.
    EXPECT_EQ(handler.image.data, nullptr);
    EXPECT_EQ(handler.sourceBitmap, nullptr);
  }
}

}  // namespace
}  // namespace tarsel
