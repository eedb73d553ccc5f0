/*
 * Checks how ImageHandler sets up colour management from a photo's embedded ICC profile and from
 * the monitor profile published through platform::PublishMonitorIccProfilePath. The fixture writes
 * profile files into a scratch folder. Its TearDown publishes an empty path and releases the
 * handler, so no test inherits another test's monitor. When source and target match, or an
 * unusable profile is replaced by sRGB, no transform is expected; otherwise each transform is
 * compared with one Little CMS builds straight from the profile bytes. The last tests compare the
 * parallel helpers with a single whole-image cmsDoTransform and check how they handle a null
 * transform and mismatched images.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <vector>

#include "imagefiles/color_transform.h"
#include "imagefiles/image_handler.h"
#include "platform/monitor_profile.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::AdobeRgbProfile;

class ColorManagement : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::PublishMonitorIccProfilePath({});
    handler.ReleaseAll();
  }

  // Writes the profile bytes to a file in the scratch folder, ready to be published as the monitor
  // profile.
  std::filesystem::path WriteProfileFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = folder / name;
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }

  // Runs `transform` of the handler and one built here straight from the
  // profiles' bytes on the same pixels; they must agree.
  static void ExpectSameAsLittleCms(cmsHTRANSFORM transform, const std::vector<std::uint8_t>& from,
                                    const std::vector<std::uint8_t>& to) {
    // An empty byte vector stands for sRGB, as the handler assumes when there is no profile. The
    // direct transform works on float RGB with perceptual intent, so the handler's transform must
    // take the same pixel layout.
    cmsHPROFILE source = from.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(from.data(), from.size());
    cmsHPROFILE target = to.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(to.data(), to.size());
    cmsHTRANSFORM direct = cmsCreateTransform(source, TYPE_RGB_FLT, target, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
    // Three RGB pixels, nine floats, each of which must come out within 1e-6 of Little CMS's
    // result.
    const float pixels[] = {0.8f, 0.2f, 0.1f, 0.1f, 0.6f, 0.9f, 0.5f, 0.5f, 0.5f};
    float expected[9], actual[9];
    cmsDoTransform(direct, pixels, expected, 3);
    cmsDoTransform(transform, pixels, actual, 3);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << i;
    cmsDeleteTransform(direct);
    cmsCloseProfile(source);
    cmsCloseProfile(target);
  }

  test::ScratchFolder folder{"colour"};
  ImageHandler handler;
  bool errorFlag = false;
  std::string message;
};

TEST_F(ColorManagement, APhotoAlreadyInTheMonitorsColoursNeedsNoTransform) {
  // No profiles: sRGB on sRGB.
  handler.SetupColorManagement(nullptr, 0, nullptr, errorFlag, message);
  EXPECT_FALSE(errorFlag);
  EXPECT_TRUE(handler.iccProfile.empty());
  EXPECT_TRUE(handler.monitorProfilePath.empty());
  EXPECT_EQ(handler.rgbTransform, nullptr);
  EXPECT_EQ(handler.rgbaTransform, nullptr);
  EXPECT_EQ(handler.rgb8Transform.transform, nullptr);
  EXPECT_EQ(handler.tabledTransform, nullptr);

  // A photo carrying the very profile of the monitor.
  const auto adobe = AdobeRgbProfile();
  // The monitor's file holds the same bytes as the photo's profile. The handler therefore builds
  // no transform, yet still stores the profile.
  platform::PublishMonitorIccProfilePath(WriteProfileFile("monitor.icc", adobe));
  handler.SetupColorManagement(adobe.data(), adobe.size(), nullptr, errorFlag, message);
  EXPECT_EQ(handler.iccProfile, adobe);
  EXPECT_EQ(handler.rgbTransform, nullptr);

  // Another profile on that monitor is transformed.
  handler.SetupColorManagement(nullptr, 0, nullptr, errorFlag, message);
  EXPECT_NE(handler.rgbTransform, nullptr);
  EXPECT_NE(handler.rgb8Transform.transform, nullptr);
  EXPECT_NE(handler.tabledTransform, nullptr);  // both are matrix-shaper profiles
  EXPECT_FALSE(errorFlag);
}

TEST_F(ColorManagement, AnRgbEmbeddedProfileIsUsedAndStored) {
  const auto adobe = AdobeRgbProfile();
  handler.SetupColorManagement(adobe.data(), adobe.size(), nullptr, errorFlag, message);
  EXPECT_FALSE(errorFlag);
  EXPECT_EQ(handler.iccProfile, adobe);
  // An empty target vector, because no monitor is published in this test and the target is sRGB.
  ExpectSameAsLittleCms(handler.rgbTransform.get(), adobe, {});

  // Rebuilding from the stored copy itself keeps it.
  handler.SetupColorManagement(handler.iccProfile.data(), handler.iccProfile.size(), nullptr, errorFlag, message);
  EXPECT_EQ(handler.iccProfile, adobe);
  ExpectSameAsLittleCms(handler.rgbTransform.get(), adobe, {});
}

TEST_F(ColorManagement, CorruptAndNonRgbProfilesAreDroppedForSrgb) {
  auto corrupt = AdobeRgbProfile();
  // Every byte from offset 4 on becomes (i * 31) mod 256, e.g. 124 at i = 4 and 23 at i = 9. Only
  // the first four bytes stay intact.
  for (std::size_t i = 4; i < corrupt.size(); ++i) corrupt[i] = static_cast<std::uint8_t>(i * 31);
  const auto grey = test::GreyProfile();
  for (const auto& profile : {corrupt, grey}) {
    // Stored first, so an empty iccProfile afterwards shows that setup cleared it.
    handler.SetIccProfile(profile.data(), profile.size());
    handler.SetupColorManagement(profile.data(), profile.size(), nullptr, errorFlag, message);
    EXPECT_FALSE(errorFlag);
    EXPECT_TRUE(handler.iccProfile.empty());
    EXPECT_EQ(handler.rgbTransform, nullptr);  // taken as sRGB, the monitor's colours
  }
}

TEST_F(ColorManagement, MonitorProfileFileAndItsChanges) {
  const auto adobe = AdobeRgbProfile();
  const auto monitor = WriteProfileFile("monitor.icc", adobe);
  platform::PublishMonitorIccProfilePath(monitor);
  handler.SetupColorManagement(nullptr, 0, nullptr, errorFlag, message);
  // The first setup with this path reports a change; the second setup, with the same path, reports
  // none.
  EXPECT_TRUE(handler.monitorProfileChanged);
  EXPECT_EQ(handler.monitorProfilePath, monitor);
  ExpectSameAsLittleCms(handler.rgbTransform.get(), {}, adobe);

  handler.SetupColorManagement(nullptr, 0, nullptr, errorFlag, message);
  EXPECT_FALSE(handler.monitorProfileChanged);  // same monitor

  // Missing, invalid and folder paths: sRGB, path emptied, no message.
  for (const auto& unusable : {folder / "missing.icc", WriteProfileFile("junk.icc", {1, 2, 3}), folder.path()}) {
    platform::PublishMonitorIccProfilePath(unusable);
    handler.SetupColorManagement(nullptr, 0, nullptr, errorFlag, message);
    EXPECT_TRUE(handler.monitorProfilePath.empty()) << unusable;
    EXPECT_EQ(handler.rgbTransform, nullptr) << unusable;  // sRGB on sRGB
  }
  // Over all three attempts, the unusable monitor paths raise no flag and leave no message.
  EXPECT_FALSE(errorFlag);
  EXPECT_TRUE(message.empty());
}

TEST_F(ColorManagement, ReleaseAllKeepsTheMonitorPathForTheNextComparison) {
  const auto monitor = WriteProfileFile("monitor.icc", AdobeRgbProfile());
  platform::PublishMonitorIccProfilePath(monitor);
  handler.SetupColorManagement(nullptr, 0, nullptr, errorFlag, message);
  // ReleaseAll drops transforms and profiles but keeps the path, so the next setup compares
  // against it and reports no change.
  handler.ReleaseAll();
  EXPECT_EQ(handler.rgbTransform, nullptr);
  EXPECT_EQ(handler.sourceProfile, nullptr);
  EXPECT_EQ(handler.monitorProfilePath, monitor);
  handler.SetupColorManagement(nullptr, 0, nullptr, errorFlag, message);
  EXPECT_FALSE(handler.monitorProfileChanged);
}

// Parallel transforms: every slice transformed, in place or into another image.
TEST_F(ColorManagement, ParallelTransformsMatchOneWholeTransform) {
  const auto adobe = AdobeRgbProfile();
  handler.SetupColorManagement(adobe.data(), adobe.size(), nullptr, errorFlag, message);
  struct Case {
    int width, height, channels;
  };
  // Sizes from one pixel and a single 7-pixel row up to 300 by 300, with both 3 and 4 channels.
  for (const Case& c : {Case{7, 1, 3}, Case{1, 1, 3}, Case{123, 45, 3}, Case{100, 10, 4}, Case{300, 300, 4}}) {
    OwnedImage source(c.width, c.height, c.channels);
    // Values lie in [0, 1]: (i * 37) % 101 / 100, e.g. i = 3 gives 111 % 101 = 10, so 0.10.
    for (std::int64_t i = 0; i < source.ValueCount(); ++i) source.data[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    OwnedImage expected(c.width, c.height, c.channels);
    OwnedImage result(c.width, c.height, c.channels);
    cmsHTRANSFORM transform = c.channels == 3 ? handler.rgbTransform.get() : handler.rgbaTransform.get();
    // The reference result: one transform call over every pixel.
    cmsDoTransform(transform, source.data, expected.data, static_cast<cmsUInt32Number>(source.PixelCount()));
    auto run = c.channels == 3 ? ColorTransformRgbParallel : ColorTransformRgbaParallel;
    ASSERT_TRUE(run(source, result, transform));
    // The in-place run comes second, after `source` has served unchanged as the input for
    // `result`.
    ASSERT_TRUE(run(source, source, transform));  // in place
    for (std::int64_t i = 0; i < source.ValueCount(); ++i) {
      ASSERT_FLOAT_EQ(result.data[i], expected.data[i]) << c.width << "x" << c.height << " at " << i;
      ASSERT_FLOAT_EQ(source.data[i], expected.data[i]) << c.width << "x" << c.height << " at " << i;
    }
  }
}

TEST_F(ColorManagement, WithoutATransformPixelsAreCopiedAndMismatchesRefused) {
  OwnedImage source(3, 2, 4), target(3, 2, 4), small(2, 2, 4);
  for (std::int64_t i = 0; i < source.ValueCount(); ++i) source.data[i] = static_cast<float>(i);
  // A null transform copies the values unchanged.
  EXPECT_TRUE(ColorTransformRgbaParallel(source, target, nullptr));
  for (std::int64_t i = 0; i < source.ValueCount(); ++i) EXPECT_EQ(target.data[i], source.data[i]);
  // A target of another size is refused, and so is a 4-channel image given to the RGB helper.
  EXPECT_FALSE(ColorTransformRgbaParallel(source, small, nullptr));
  EXPECT_FALSE(ColorTransformRgbParallel(source, target, nullptr));  // 4 channels for an RGB transform

  // A job without a transform writes nothing.
  const float sentinel = -7.0f;
  for (std::int64_t i = 0; i < target.ValueCount(); ++i) target.data[i] = sentinel;
  // A slice job with a null transform that points at both images; the target must keep every
  // sentinel value.
  RunColorTransformSlice({nullptr, source.data, target.data, 6});
  for (std::int64_t i = 0; i < target.ValueCount(); ++i) EXPECT_EQ(target.data[i], sentinel);
}

}  // namespace
}  // namespace tarsel
