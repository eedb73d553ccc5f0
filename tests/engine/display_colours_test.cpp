// The photo on screen against the way it was made before the 8-bit
// transforms: the whole photo copied, transformed in floats into the
// monitor's colours and box-filtered to the display size. That way is kept
// here only, as the reference; the test prints the table of the largest
// differences it finds (in 8-bit levels) and fails beyond one level.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/photo_engine.h"
#include "pixels/display_image.h"
#include "platform/monitor_profile.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

// Wider than the display, so the box filter averages; every level of every
// channel appears, in sweeps that cross dark, saturated and bright colours.
constexpr int kWidth = 3300;
constexpr int kHeight = 48;

std::uint8_t Sample(int x, int y, int channel) {
  switch (channel) {
    case 0: return static_cast<std::uint8_t>((x + 7 * y) % 256);
    case 1: return static_cast<std::uint8_t>((x / 13 + 37 * y) % 256);
    default: return static_cast<std::uint8_t>((255 - x % 256 + 11 * y) % 256);
  }
}

enum class Kind { kRgb8, kGrey8, kRgb16 };

void WritePhoto(const std::filesystem::path& path, Kind kind, const std::vector<std::uint8_t>& profile) {
  FIBITMAP* bitmap = kind == Kind::kRgb16  ? FreeImage_AllocateT(FIT_RGB16, kWidth, kHeight, 48)
                     : kind == Kind::kGrey8 ? FreeImage_Allocate(kWidth, kHeight, 8)
                                            : FreeImage_Allocate(kWidth, kHeight, 24);
  ASSERT_NE(bitmap, nullptr);
  if (kind == Kind::kGrey8) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, kHeight - 1 - y);
    for (int x = 0; x < kWidth; ++x) {
      if (kind == Kind::kGrey8) {
        row[x] = Sample(x, y, 0);
      } else if (kind == Kind::kRgb16) {
        // Between the 8-bit levels, as a 16-bit scan has them.
        FIRGB16* p = reinterpret_cast<FIRGB16*>(row) + x;
        p->red = static_cast<WORD>(Sample(x, y, 0) * 257 + (x % 200));
        p->green = static_cast<WORD>(Sample(x, y, 1) * 257 + (y % 200));
        p->blue = static_cast<WORD>(Sample(x, y, 2) * 257 + 100);
      } else {
        row[3 * x + FI_RGBA_RED] = Sample(x, y, 0);
        row[3 * x + FI_RGBA_GREEN] = Sample(x, y, 1);
        row[3 * x + FI_RGBA_BLUE] = Sample(x, y, 2);
      }
    }
  }
  if (!profile.empty()) {
    std::vector<std::uint8_t> bytes = profile;
    FreeImage_CreateICCProfile(bitmap, bytes.data(), static_cast<long>(bytes.size()));
  }
  const FREE_IMAGE_FORMAT format = kind == Kind::kRgb16 ? FIF_TIFF : FIF_PNG;
  ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), 0));
  FreeImage_Unload(bitmap);
}

// The display image as it was made before: a full-size copy of the photo
// transformed in floats (sRGB to sRGB included), then box-filtered.
std::vector<float> ReferenceDisplay(const ImageBuffer& photo, const std::vector<std::uint8_t>& photoProfile,
                                    const std::vector<std::uint8_t>& monitorProfile, int width, int height) {
  auto open = [](const std::vector<std::uint8_t>& bytes) {
    cmsHPROFILE profile = bytes.empty() ? nullptr
                                        : cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (profile != nullptr && cmsGetColorSpace(profile) != cmsSigRgbData) {
      cmsCloseProfile(profile);
      profile = nullptr;
    }
    return profile != nullptr ? profile : cmsCreate_sRGBProfile();
  };
  cmsHPROFILE source = open(photoProfile);
  cmsHPROFILE target = open(monitorProfile);
  cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_FLT, target, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
  OwnedImage copy(photo.width, photo.height, 3), display(width, height, 4);
  CopyImageConvertChannels(copy, photo);
  cmsDoTransform(transform, copy.data, copy.data, static_cast<cmsUInt32Number>(copy.PixelCount()));
  MakeDisplayImage(copy, display);
  std::vector<float> values(display.data, display.data + display.ValueCount());
  cmsDeleteTransform(transform);
  cmsCloseProfile(source);
  cmsCloseProfile(target);
  return values;
}

TEST(DisplayColours, WithinOneLevelOfTheFloatTransformForEveryPhotoAndMonitorProfile) {
  test::ScratchFolder folder("display-colours");
  const auto srgb = test::SrgbProfile();
  const auto adobe = test::AdobeRgbProfile();
  struct PhotoCase {
    std::string name;
    Kind kind;
    std::vector<std::uint8_t> profile;
  } photos[] = {
      {"sRGB photo", Kind::kRgb8, srgb},
      {"Adobe RGB photo", Kind::kRgb8, adobe},
      {"grey photo", Kind::kGrey8, test::GreyProfile()},
      {"photo without profile", Kind::kRgb8, {}},
      {"16-bit Adobe RGB TIFF", Kind::kRgb16, adobe},
  };
  struct MonitorCase {
    std::string name;
    std::vector<std::uint8_t> profile;
  } monitors[] = {{"sRGB", {}}, {"Adobe RGB", adobe}, {"gamma 2.2", test::Gamma22MonitorProfile()}};

  std::printf("largest difference from the float transform, in 8-bit levels (display %dx%d of %dx%d)\n", 3000,
              static_cast<int>(kHeight * 3000 / kWidth), kWidth, kHeight);
  std::printf("%-24s", "photo \\ monitor");
  for (const auto& monitor : monitors) std::printf("%12s", monitor.name.c_str());
  std::printf("\n");
  for (const auto& photo : photos) {
    std::printf("%-24s", photo.name.c_str());
    const auto path = folder / (photo.kind == Kind::kRgb16 ? "photo.tif" : "photo.png");
    WritePhoto(path, photo.kind, photo.profile);
    for (const auto& monitor : monitors) {
      SCOPED_TRACE(photo.name + " on " + monitor.name);
      const auto monitorPath = folder / "monitor.icc";
      if (monitor.profile.empty()) {
        platform::PublishMonitorIccProfilePath({});
      } else {
        test::WriteFile(monitorPath, std::string(monitor.profile.begin(), monitor.profile.end()));
        platform::PublishMonitorIccProfilePath(monitorPath);
      }
      PhotoEngine engine;
      engine.standalone = true;
      engine.hasPortraitScaleOptions = false;
      ASSERT_TRUE(engine.LoadImageFile(path));
      ASSERT_EQ(engine.displayWidth, 3000);
      const std::vector<float> reference = ReferenceDisplay(engine.inputImage, photo.profile, monitor.profile,
                                                            engine.displayWidth, engine.displayHeight);
      const ImageBuffer& shown = engine.displayImage;
      double worst = 0;
      for (std::int64_t i = 0; i < shown.ValueCount(); ++i) {
        // The screen clips what lies outside its gamut.
        const double expected = std::clamp(reference[static_cast<std::size_t>(i)], 0.0f, 1.0f);
        worst = std::max(worst, std::fabs(std::clamp(shown.data[i], 0.0f, 1.0f) - expected) * 255.0);
      }
      std::printf("%12.3f", worst);
      EXPECT_LE(worst, 1.0);
      engine.FreeImageBuffers(false);
    }
    std::printf("\n");
  }
  platform::PublishMonitorIccProfilePath({});
}

}  // namespace
}  // namespace tarsel
