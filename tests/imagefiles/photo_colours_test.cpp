// Photos whose samples are not RGB (CMYK inks, grey with a profile of its
// own) or whose colours are stored multiplied by alpha, opened and saved
// back: the copy shows as the photo did. Colours are compared as shown, both
// files taken into sRGB through their own profiles, the photo's by
// LittleCMS's own conversion.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imagefiles/image_handler.h"
#include "test_support/crafted_photos.h"
#include "test_support/jpeg_files.h"
#include "test_support/photo_round_trip.h"
#include "test_support/shown_colours.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

// What a copy may differ by, in 8-bit levels, from LittleCMS's conversion
// of the photo's own samples.
constexpr float kLevels = 2.0f;

class PhotoColours : public ::testing::Test {
 protected:
  void TearDown() override { handler.ReleaseAll(); }

  // Loads `source` (without a warning) and saves it as `target`; the copy as shown.
  test::ShownPicture Copy(const std::string& source, const std::string& target, bool keepAlpha = false) {
    bool errorFlag = false;
    std::string message, warning, why;
    EXPECT_TRUE(handler.LoadFile(folder / source, nullptr, true, errorFlag, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_TRUE(test::SaveLoadedPhoto(handler, folder / target, keepAlpha, warning, why)) << why;
    handler.ReleaseAll();
    return test::ShownAsSrgb(folder / target);
  }

  test::ScratchFolder folder{"colours"};
  ImageHandler handler;
};

// Flat patches of 8 × 8 pixels (JPEG's blocks), each a different ink mix.
void InkPatches(int x, int y, std::uint8_t* stored) {
  const int patch = (y / 8) * 8 + x / 8;
  for (int k = 0; k < 4; ++k) stored[k] = static_cast<std::uint8_t>(255 - (patch * (37 + 22 * k) + 19 * k) % 256);
  if (patch % 5 == 0) stored[3] = 255;  // no black
}

TEST_F(PhotoColours, CmykAndYcckJpegsShowThroughTheirOwnProfile) {
  const std::vector<std::uint8_t> profile = test::CmykProfile();
  for (test::JpegColours colours : {test::JpegColours::kCmyk, test::JpegColours::kYcck}) {
    SCOPED_TRACE(colours == test::JpegColours::kCmyk ? "CMYK" : "YCCK");
    test::JpegLayout layout;
    layout.colours = colours;
    layout.iccProfile = profile;
    const std::string photo = test::JpegFile(layout, InkPatches);
    test::WriteFile(folder / "inks.jpg", photo);
    int components = 0;
    const std::vector<std::uint8_t> stored = test::JpegDecodedSamples(photo, components);
    ASSERT_EQ(components, 4);
    // The file stores Adobe's inverted inks (255 for none).
    std::vector<std::uint8_t> ink(stored.size());
    std::transform(stored.begin(), stored.end(), ink.begin(), [](std::uint8_t v) { return 255 - v; });
    const std::vector<float> expected = test::LittleCmsToSrgb(profile, TYPE_CMYK_8, ink.data(), ink.size() / 4);
    EXPECT_LE(test::LargestDifference(Copy("inks.jpg", "inks_out.tif").rgb, expected), kLevels);
    EXPECT_LE(test::LargestDifference(Copy("inks.jpg", "inks_out.jpg").rgb, expected), kLevels);
    // The copy says what colours it holds.
    EXPECT_FALSE(test::ReadSavedPhoto(folder / "inks_out.jpg").iccProfile.empty());
  }
}

// Without a profile the inks are taken as ideal ones on white paper, as such
// a photo has always been shown, and its copy carries no profile.
TEST_F(PhotoColours, ACmykJpegWithoutAProfileShowsByTheInkFormula) {
  test::JpegLayout layout;
  layout.colours = test::JpegColours::kCmyk;
  const std::string photo = test::JpegFile(layout, InkPatches);
  test::WriteFile(folder / "plain.jpg", photo);
  int components = 0;
  const std::vector<std::uint8_t> stored = test::JpegDecodedSamples(photo, components);
  std::vector<float> expected;
  for (std::size_t i = 0; i < stored.size(); i += 4) {
    for (int c = 0; c < 3; ++c) expected.push_back(stored[i + c] * stored[i + 3] / 255.0f);
  }
  EXPECT_LE(test::LargestDifference(Copy("plain.jpg", "plain_out.tif").rgb, expected), 1.0f);
  EXPECT_TRUE(test::ReadSavedPhoto(folder / "plain_out.tif").iccProfile.empty());
}

// CMYK TIFFs as print workflows write them, of 8 and 16 bits, with alpha,
// in planes: every pixel through the profile, the alpha kept.
TEST_F(PhotoColours, CmykTiffsShowThroughTheirOwnProfileAndKeepTheirAlpha) {
  const std::vector<std::uint8_t> profile = test::CmykProfile();
  struct Case {
    const char* name;
    int bits;
    bool alpha;
    bool separate;
  } cases[] = {
      {"8-bit", 8, false, false},
      {"16-bit", 16, false, false},
      {"8-bit with alpha", 8, true, false},
      {"16-bit with alpha", 16, true, false},
      {"8-bit in planes", 8, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LibTiffLayout layout{.width = 40, .height = 12, .samples = c.alpha ? 5 : 4, .bits = c.bits,
                               .photometric = PHOTOMETRIC_SEPARATED, .separate = c.separate, .alpha = c.alpha};
    layout.iccProfile = profile;
    const std::uint32_t maximum = c.bits == 16 ? 65535 : 255;
    layout.sample = [maximum](int x, int y, int s) {
      if (s == 4) return static_cast<std::uint32_t>((x * 6 + y * 20 + 1) * maximum / 255 % (maximum + 1));
      const int level = (x * (31 + 17 * s) + y * (53 + 7 * s) + 29 * s) * 257 % 65536;
      return static_cast<std::uint32_t>(level * maximum / 65535);
    };
    test::WriteLibTiff(folder / "inks.tif", layout);
    std::vector<std::uint16_t> stored;
    std::vector<float> alphas;
    for (int y = 0; y < layout.height; ++y) {
      for (int x = 0; x < layout.width; ++x) {
        for (int s = 0; s < 4; ++s)
          stored.push_back(static_cast<std::uint16_t>(layout.sample(x, y, s) * 65535 / maximum));
        alphas.push_back(c.alpha ? layout.sample(x, y, 4) * 255.0f / maximum : 255.0f);
      }
    }
    const std::vector<float> expected = test::LittleCmsToSrgb(profile, TYPE_CMYK_16, stored.data(), stored.size() / 4);
    const test::ShownPicture copy = Copy("inks.tif", "inks_out.tif", c.alpha);
    EXPECT_LE(test::LargestDifference(copy.rgb, expected), kLevels);
    EXPECT_LE(test::LargestDifference(copy.alpha, alphas), 0.5f);
  }
}

// A grey photo with a profile of its own (here a gamma of 1.8, whose middle
// greys an sRGB viewer would show 16 levels darker) shows in its own greys.
TEST_F(PhotoColours, GreyPhotosShowThroughTheirOwnGreyProfile) {
  const std::vector<std::uint8_t> profile = test::GreyProfile(1.8);
  const auto level = [](int x, int y) { return static_cast<std::uint8_t>((x * 4 + y * 9) % 256); };
  std::vector<std::uint8_t> greys;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) greys.push_back(level(x, y));
  const std::vector<float> expected = test::LittleCmsToSrgb(profile, TYPE_GRAY_8, greys.data(), greys.size());

  test::JpegLayout layout;
  layout.colours = test::JpegColours::kGrey;
  layout.iccProfile = profile;
  const std::string jpeg = test::JpegFile(layout, [&](int x, int y, std::uint8_t* s) { s[0] = level(x, y); });
  test::WriteFile(folder / "grey.jpg", jpeg);
  int components = 0;
  const std::vector<std::uint8_t> decoded = test::JpegDecodedSamples(jpeg, components);
  EXPECT_LE(test::LargestDifference(Copy("grey.jpg", "grey_out.jpg").rgb,
                                    test::LittleCmsToSrgb(profile, TYPE_GRAY_8, decoded.data(), decoded.size())),
            kLevels);

  FIBITMAP* png = FreeImage_Allocate(64, 32, 8);
  RGBQUAD* palette = FreeImage_GetPalette(png);
  for (int i = 0; i < 256; ++i) palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) FreeImage_GetScanLine(png, 31 - y)[x] = level(x, y);
  std::vector<std::uint8_t> embedded = profile;
  FreeImage_CreateICCProfile(png, embedded.data(), static_cast<long>(embedded.size()));
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, png, (folder / "grey.png").c_str(), 0));
  FreeImage_Unload(png);
  EXPECT_LE(test::LargestDifference(Copy("grey.png", "grey_out.png").rgb, expected), kLevels);

  for (int bits : {8, 16}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit TIFF");
    test::LibTiffLayout tiff{
        .width = 64, .height = 32, .samples = 1, .bits = bits, .photometric = PHOTOMETRIC_MINISBLACK};
    tiff.iccProfile = profile;
    tiff.sample = [&](int x, int y, int) { return std::uint32_t{level(x, y)} * (bits == 16 ? 257 : 1); };
    test::WriteLibTiff(folder / "grey.tif", tiff);
    EXPECT_LE(test::LargestDifference(Copy("grey.tif", "grey_out.tif").rgb, expected), kLevels);
  }
}

// Colours stored multiplied by alpha (a TIFF's associated alpha) open as the
// colours they stand for: a pixel meant as (200, 100, 50) at alpha 128 is
// stored as (100, 50, 25, 128) and saved back as (200, 100, 50, 128).
TEST_F(PhotoColours, PremultipliedTiffColoursAreDividedByTheirAlpha) {
  struct Meant {
    std::uint32_t r, g, b, a;
  };
  struct Case {
    const char* name;
    int bits;
    int samples;  // 2 grey and alpha, 4 RGB and alpha
    Meant meant;
  } cases[] = {
      {"8-bit RGB", 8, 4, {200, 100, 50, 128}},
      {"8-bit RGB, nearly transparent", 8, 4, {240, 120, 0, 16}},
      {"16-bit RGB", 16, 4, {50000, 20000, 10000, 32768}},
      {"8-bit grey", 8, 2, {180, 180, 180, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t maximum = c.bits == 16 ? 65535 : 255;
    const Meant m = c.meant;
    test::LibTiffLayout tiff{.width = 8, .height = 4, .samples = c.samples, .bits = c.bits,
                             .photometric = c.samples == 4 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK,
                             .alpha = true, .associatedAlpha = true};
    // The left half as meant, the right half opaque white and transparent.
    tiff.sample = [&](int x, int, int s) -> std::uint32_t {
      const std::uint32_t colour[3] = {m.r, m.g, m.b};
      const bool alphaSample = s == c.samples - 1;
      if (x >= 4) return alphaSample ? (x == 4 ? maximum : 0) : (x == 4 ? maximum : 0);
      return alphaSample ? m.a : (colour[s] * m.a + maximum / 2) / maximum;
    };
    test::WriteLibTiff(folder / "premultiplied.tif", tiff);
    const test::ShownPicture copy = Copy("premultiplied.tif", "premultiplied_out.tif", true);
    const float scale = 255.0f / maximum;
    // The stored colour was rounded to a step of the alpha: divided, the step
    // grows as the alpha is small.
    const float rounding = 0.5f + 0.5f * 255.0f / (m.a * scale);
    EXPECT_NEAR(copy.rgb[0], m.r * scale, rounding);
    EXPECT_NEAR(copy.rgb[1], (c.samples == 4 ? m.g : m.r) * scale, rounding);
    EXPECT_NEAR(copy.rgb[2], (c.samples == 4 ? m.b : m.r) * scale, rounding);
    EXPECT_NEAR(copy.alpha[0], m.a * scale, 0.5f);
    EXPECT_NEAR(copy.rgb[3 * 4], 255.0f, 0.5f);  // opaque white stays white
    EXPECT_NEAR(copy.alpha[5], 0.0f, 0.5f);
  }
}

}  // namespace
}  // namespace tarsel
