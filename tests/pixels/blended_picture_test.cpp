/*
 * Tests BlendIntoPicture, which writes both the blended three-channel result and an 8-bit RGBA
 * picture of a given size, against a reference made of separate steps: a plain blend,
 * MakeDisplayImage, the monitor transform and rounding. When given StrengthPlanes it also fills
 * them, and PictureFromStrengthPlanes later draws the picture at another strength from those
 * planes, blending again only the pixels the planes mark with NaN. ShrinkStrengthPlanes averages
 * planes down to a smaller picture. The refusal tests require false with neither the picture nor
 * the result written.
 */
#include "pixels/blended_picture.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imagefiles/color_transform.h"
#include "pixels/display_image.h"
#include "pixels/pixel_clamp.h"
#include "pixels/strength_planes.h"
#include "test_support/owned_image.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::OwnedImage;

// A photo, a network output and a mask of random values (some network values
// above the photo's, some outside 0..1 for the clamp).
struct BlendScene {
  // The seed comes from the size and channel count, so each case gets the same values on every
  // run; the range -0.05..1.05 puts some photo and network values outside 0..1, and each mask byte
  // takes any value 0..255.
  BlendScene(int width, int height, int channels)
      : photo(width, height, channels), result(width, height, 3), network(static_cast<std::size_t>(width) * height * 4),
        mask(static_cast<std::size_t>(width) * height) {
    std::mt19937 random(static_cast<unsigned>(width * 31 + height * 7 + channels));
    std::uniform_real_distribution<float> value(-0.05f, 1.05f);
    photo.FillBy([&](int, int, int) { return value(random); });
    for (float& v : network) v = value(random);
    for (std::uint8_t& m : mask) m = static_cast<std::uint8_t>(random() & 0xFF);
  }
  // The inputs point into this scene's vectors with a network stride of 4, so the scene must
  // outlive any use of them.
  DarkenBlendInputs Blend(float strength) const { return {network.data(), 4, nullptr, nullptr, mask.data(), strength}; }
  OwnedImage photo, result;
  std::vector<float> network;
  std::vector<std::uint8_t> mask;
};

// The float RGBA transform the screen uses for an Adobe RGB photo on an sRGB
// monitor (it changes every colour), and the same as tables.
class AdobeToSrgb {
 public:
  // Two transforms come from the same profiles: the RGBA one, copying alpha, is kept for the
  // screen, while the three-channel one only feeds MatrixShaperTransform::Make and is deleted
  // right after; the profiles are closed once both exist.
  AdobeToSrgb() {
    const std::vector<std::uint8_t> adobe = test::AdobeRgbProfile();
    cmsHPROFILE photo = cmsOpenProfileFromMem(adobe.data(), static_cast<cmsUInt32Number>(adobe.size()));
    cmsHPROFILE monitor = cmsCreate_sRGBProfile();
    transform_ = cmsCreateTransform(photo, TYPE_RGBA_FLT, monitor, TYPE_RGBA_FLT, INTENT_PERCEPTUAL,
                                    cmsFLAGS_COPY_ALPHA);
    cmsHTRANSFORM rgb = cmsCreateTransform(photo, TYPE_RGB_FLT, monitor, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
    tables_ = MatrixShaperTransform::Make(photo, monitor, rgb);
    cmsDeleteTransform(rgb);
    cmsCloseProfile(photo);
    cmsCloseProfile(monitor);
  }
  // Only the RGBA transform needs freeing here; the tables go with their unique_ptr.
  ~AdobeToSrgb() { cmsDeleteTransform(transform_); }
  cmsHTRANSFORM Get() const { return transform_; }
  const MatrixShaperTransform* Tables() const { return tables_.get(); }

 private:
  cmsHTRANSFORM transform_ = nullptr;
  std::unique_ptr<MatrixShaperTransform> tables_;
};

// The result and the picture match the blend on its own, followed by the
// display image, the monitor transform and the rounding the screen does: the
// same floats in the result, the rounded display floats in the picture (the
// monitor transform's tables may round to the next level).
TEST(BlendIntoPicture, MatchesTheBlendFollowedByTheDisplayImage) {
  const AdobeToSrgb adobe;
  ASSERT_NE(adobe.Tables(), nullptr);
  // kFloats runs the RGBA float transform itself; kTables gives the picture transform the
  // precomputed tables as well.
  enum class Monitor { kNone, kFloats, kTables };
  const struct {
    const char* name;
    int width, height, channels;
    int pictureWidth, pictureHeight;
    Monitor monitor;
    int threads;
  } cases[] = {
      {"halved, one thread", 40, 30, 3, 20, 15, Monitor::kNone, 1},
      {"uneven blocks on more threads than rows", 37, 23, 3, 16, 9, Monitor::kNone, 12},
      {"same size", 19, 11, 3, 19, 11, Monitor::kNone, 4},
      {"one picture row", 9, 7, 3, 4, 1, Monitor::kNone, 3},
      {"RGBA photo", 25, 17, 4, 11, 8, Monitor::kNone, 3},
      {"RGBA photo under the monitor transform", 60, 45, 4, 30, 20, Monitor::kTables, 3},
      {"monitor transform", 33, 21, 3, 15, 10, Monitor::kFloats, 5},
      {"monitor transform as tables", 120, 90, 3, 120, 90, Monitor::kTables, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlendScene scene(c.width, c.height, c.channels);
    const cmsHTRANSFORM transform = c.monitor != Monitor::kNone ? adobe.Get() : nullptr;
    const PictureRowTransform pictureTransform =
        MonitorPictureTransform(transform, c.monitor == Monitor::kTables ? adobe.Tables() : nullptr);

    // The reference: the result blended on its own, then the display image.
    OwnedImage expectedResult(c.width, c.height, 3), display(c.pictureWidth, c.pictureHeight, 4);
    // The reference: the photo copied to three channels, blended in place at strength 0.7, then
    // reduced to the display image.
    ASSERT_TRUE(CopyImageConvertChannels(expectedResult.buffer, scene.photo.buffer));
    ASSERT_TRUE(StartBlendWorkers(scene.network.data(), expectedResult.buffer, expectedResult.buffer,
                                  scene.mask.data(), 0.7f, 4));
    ASSERT_TRUE(MakeDisplayImage(expectedResult.buffer, display.buffer));
    // The result has three channels, so its display image carries no photo transparency; the
    // expected alpha is taken from the photo's own display image instead.
    if (c.channels == 4) {
      // As transparent as the photo's own display image.
      OwnedImage photoDisplay(c.pictureWidth, c.pictureHeight, 4);
      ASSERT_TRUE(MakeDisplayImage(scene.photo.buffer, photoDisplay.buffer));
      for (std::int64_t p = 0; p < photoDisplay.buffer.PixelCount(); ++p)
        display.buffer.data[p * 4 + 3] = photoDisplay.buffer.data[p * 4 + 3];
    }
    // Kept before the transform so that the end of the case can show the transform changed more
    // than a quarter of the picture bytes.
    const std::vector<float> untransformed(display.buffer.data, display.buffer.data + display.buffer.ValueCount());
    ASSERT_TRUE(ColorTransformRgbaParallel(display.buffer, display.buffer, transform));

    // Every byte starts at 7, so a byte the blend left unwritten would mostly show up as a
    // mismatch.
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(c.pictureWidth) * c.pictureHeight * 4, 7);
    ASSERT_TRUE(BlendIntoPicture(scene.Blend(0.7f), scene.photo.buffer, scene.result.buffer, pictureTransform,
                                 {picture.data(), c.pictureWidth, c.pictureHeight}, c.threads));
    // The result must match bit for bit, so neither the thread count nor the picture work may
    // change the blend.
    for (std::int64_t i = 0; i < expectedResult.buffer.ValueCount(); ++i) {
      ASSERT_EQ(scene.result.buffer.data[i], expectedResult.buffer.data[i]) << "result value " << i;
    }
    int nextLevel = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) {
      const int expected = FloatToByteRounded(display.buffer.data[i], 255.0f);
      // Only with tables may a byte be one level off; any other difference fails at once.
      if (c.monitor == Monitor::kTables && std::abs(picture[i] - expected) == 1) {
        ++nextLevel;
      } else {
        ASSERT_EQ(picture[i], expected) << "picture value " << i;
      }
    }
    // Only a float close to halfway between two levels rounds the other way.
    EXPECT_LE(nextLevel, static_cast<int>(picture.size() / 1000));
    if (c.monitor != Monitor::kNone) {  // the transform changed what is shown
      std::size_t changed = 0;
      for (std::size_t i = 0; i < picture.size(); ++i) changed += picture[i] != FloatToByteRounded(untransformed[i], 255.0f);
      EXPECT_GT(changed, picture.size() / 4);
    }
  }
}

TEST(BlendIntoPicture, RefusesWhatItCannotBlendWithoutWriting) {
  BlendScene scene(8, 6, 3);
  OwnedImage otherSize(8, 5, 3), rgbaResult(8, 6, 4);
  std::vector<std::uint8_t> picture(9 * 7 * 4, 7);
  // True only while every byte still holds the 7 it started with.
  const auto untouched = [&] { return std::all_of(picture.begin(), picture.end(), [](std::uint8_t b) { return b == 7; }); };
  DarkenBlendInputs noMask = scene.Blend(1.0f);
  noMask.mask = nullptr;
  const struct {
    const char* name;
    DarkenBlendInputs blend;
    ImageBuffer* result;
    ViewPicture picture;
  } cases[] = {
      {"picture wider than the photo", scene.Blend(1.0f), &scene.result.buffer, {picture.data(), 9, 3}},
      {"picture taller than the photo", scene.Blend(1.0f), &scene.result.buffer, {picture.data(), 4, 7}},
      {"empty picture", scene.Blend(1.0f), &scene.result.buffer, {picture.data(), 0, 3}},
      {"no picture memory", scene.Blend(1.0f), &scene.result.buffer, {nullptr, 4, 3}},
      {"result of another size", scene.Blend(1.0f), &otherSize.buffer, {picture.data(), 4, 3}},
      {"4-channel result", scene.Blend(1.0f), &rgbaResult.buffer, {picture.data(), 4, 3}},
      {"no mask", noMask, &scene.result.buffer, {picture.data(), 4, 3}},
  };
  for (const auto& c : cases) {
    // The -1 fill is reset each case; if the first value is still -1 afterwards, the refused call
    // did not write the result.
    scene.result.Fill({-1.0f, -1.0f, -1.0f});
    EXPECT_FALSE(BlendIntoPicture(c.blend, scene.photo.buffer, *c.result, {}, c.picture)) << c.name;
    EXPECT_TRUE(untouched()) << c.name;
    EXPECT_EQ(scene.result.buffer.data[0], -1.0f) << c.name;
  }
}

TEST(ConvertToPicture, RoundsEveryValueAndRefusesAnotherSize) {
  OwnedImage image(5, 3, 4);
  // Nine values cycle over the 60 floats, so each appears several times and in every channel.
  const float values[] = {0.0f, 1.0f, 0.5f, 0.25f, -0.3f, 1.7f, 0.0019f, 0.002f, std::nanf("")};
  int n = 0;
  image.FillBy([&](int, int, int) { return values[n++ % 9]; });
  std::vector<std::uint8_t> picture(5 * 3 * 4, 7);
  ASSERT_TRUE(ConvertToPicture(image.buffer, {picture.data(), 5, 3}, 2));
  for (std::size_t i = 0; i < picture.size(); ++i) {
    EXPECT_EQ(picture[i], FloatToByteRounded(image.buffer.data[i], 255.0f)) << i;
  }
  // Index 2 is 0.5, index 5 is 1.7 and index 8 is NaN, by the cycle above.
  EXPECT_EQ(picture[2], 128);  // 0.5 × 255 = 127.5
  EXPECT_EQ(picture[5], 255);  // above 1
  EXPECT_EQ(picture[8], 0);    // NaN

  OwnedImage rgb(5, 3, 3);
  // Refused are a picture one row short of the image, a three-channel image for a four-channel
  // picture, and a picture with no memory.
  EXPECT_FALSE(ConvertToPicture(image.buffer, {picture.data(), 5, 2}));
  EXPECT_FALSE(ConvertToPicture(rgb.buffer, {picture.data(), 5, 3}));
  EXPECT_FALSE(ConvertToPicture(image.buffer, {nullptr, 5, 3}));
}

// A photo with grain and a few specks outside 0..1, a network output with a
// few colours below 0 and alphas above 1, and a mask with holes and soft
// edges: most picture pixels come from the strength planes, the few over a
// speck are blended from the photo again.
struct GrainScene {
  // The photo is a horizontal ramp plus a per-channel offset plus grain within ±0.03; a pixel with
  // (x·7 + y·13) divisible by 211 is a speck of 1.08 in red and -0.02 in the other colours, and
  // its alpha steps through 0, 0.25, 0.5, 0.75 and 1.
  GrainScene(int width, int height, int photoChannels, int networkChannels, bool specks = true)
      : photo(width, height, photoChannels), result(width, height, 3), networkChannels(networkChannels),
        network(static_cast<std::size_t>(width) * height * networkChannels),
        mask(static_cast<std::size_t>(width) * height) {
    std::mt19937 random(static_cast<unsigned>(width * 131 + height + photoChannels * 7 + networkChannels));
    std::uniform_real_distribution<float> grain(-0.03f, 0.03f), unit(0.0f, 1.0f);
    photo.FillBy([&](int x, int y, int k) {
      if (k == 3) return 0.25f * static_cast<float>((x + 2 * y) % 5);  // the photo's own alpha
      if (specks && (x * 7 + y * 13) % 211 == 0) return k == 0 ? 1.08f : -0.02f;
      return 0.2f + 0.5f * static_cast<float>(x) / static_cast<float>(width) + 0.08f * static_cast<float>(k) +
             grain(random);
    });
    // Network colours lie in 0.1..0.8 and alphas in 0.2..1.0; with specks, every 61st pixel's
    // alpha is 1.3 and every 47th pixel's green is -0.05.
    for (std::size_t i = 0; i < mask.size(); ++i) {
      for (int k = 0; k < networkChannels; ++k) {
        float& v = network[i * networkChannels + k];
        v = k == 3 ? 0.2f + 0.8f * unit(random) : 0.1f + 0.7f * unit(random);
        if (specks && k == 3 && i % 61 == 0) v = 1.3f;
        if (specks && k == 1 && i % 47 == 0) v = -0.05f;
      }
      const int x = static_cast<int>(i % static_cast<std::size_t>(width)), y = static_cast<int>(i / width);
      const bool hole = (x / 5 + y / 4) % 3 == 0, edge = (x + y) % 7 == 0;
      // Blocks of 5 × 4 pixels form a diagonal pattern where every third one is a hole of 0;
      // diagonal lines with (x + y) divisible by 7 get a random edge value, and all else is 255.
      mask[i] = hole ? 0 : edge ? static_cast<std::uint8_t>(random() & 0xFF) : 255;
    }
  }
  DarkenBlendInputs Blend(float strength) const {
    return {network.data(), networkChannels, nullptr, nullptr, mask.data(), strength};
  }
  // The picture that BlendIntoPicture makes at `strength` (into a result of
  // the test's own).
  std::vector<std::uint8_t> Picture(float strength, const PictureRowTransform& transform, int width, int height) {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 4, 7);
    OwnedImage own(photo.buffer.width, photo.buffer.height, 3);
    EXPECT_TRUE(BlendIntoPicture(Blend(strength), photo.buffer, own.buffer, transform, {picture.data(), width, height}));
    return picture;
  }
  OwnedImage photo, result;
  int networkChannels;
  std::vector<float> network;
  std::vector<std::uint8_t> mask;
};

// Pictures of different sizes give 256, which fails any check for one level.
int LargestLevelDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int largest = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  // Only indices in both vectors are compared, so a size mismatch needs this separate answer.
  return a.size() == b.size() ? largest : 256;
}

// A strength change's picture from the planes is the picture that blending
// the whole photo again would give, within one level wherever the order of
// the sums moved a value across a rounding boundary.
TEST(PictureFromStrengthPlanes, MatchesBlendingThePhotoAgainAtEveryStrength) {
  const AdobeToSrgb adobe;
  enum class Monitor { kNone, kFloats, kTables };
  const struct {
    const char* name;
    int width, height, photoChannels, networkChannels;
    int pictureWidth, pictureHeight;
    Monitor monitor;
    int threads;
  } cases[] = {
      {"4-channel network, halved", 40, 30, 3, 4, 20, 15, Monitor::kNone, 4},
      {"3-channel network", 40, 30, 3, 3, 20, 15, Monitor::kNone, 4},
      {"uneven boxes on more threads than rows", 37, 23, 3, 4, 16, 9, Monitor::kNone, 12},
      {"same size", 19, 11, 3, 4, 19, 11, Monitor::kNone, 1},
      {"RGBA photo", 25, 17, 4, 4, 11, 8, Monitor::kNone, 3},
      {"RGBA photo under the monitor transform", 50, 34, 4, 4, 25, 17, Monitor::kTables, 3},
      {"monitor transform", 33, 21, 3, 4, 15, 10, Monitor::kFloats, 5},
      {"monitor transform as tables", 60, 44, 3, 4, 30, 22, Monitor::kTables, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GrainScene scene(c.width, c.height, c.photoChannels, c.networkChannels);
    const PictureRowTransform transform =
        MonitorPictureTransform(c.monitor != Monitor::kNone ? adobe.Get() : nullptr,
                                c.monitor == Monitor::kTables ? adobe.Tables() : nullptr);
    const ViewPicture size{nullptr, c.pictureWidth, c.pictureHeight};

    // Filling the planes changes neither the result nor the picture.
    StrengthPlanes planes;
    // The planes need an alpha plane exactly when the photo has four channels.
    ASSERT_TRUE(planes.Allocate(size.width, size.height, c.photoChannels == 4));
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(size.width) * size.height * 4, 7);
    ASSERT_TRUE(BlendIntoPicture(scene.Blend(0.4f), scene.photo.buffer, scene.result.buffer, transform,
                                 {picture.data(), size.width, size.height}, c.threads, &planes));
    // Filling the planes must leave the picture byte for byte as a call without planes makes it.
    EXPECT_EQ(picture, scene.Picture(0.4f, transform, size.width, size.height));
    OwnedImage plainResult(c.width, c.height, 3);
    std::vector<std::uint8_t> unused(picture.size());
    ASSERT_TRUE(BlendIntoPicture(scene.Blend(0.4f), scene.photo.buffer, plainResult.buffer, transform,
                                 {unused.data(), size.width, size.height}));
    // Nor may it change the result: a blend without planes is compared float for float.
    for (std::int64_t i = 0; i < plainResult.buffer.ValueCount(); ++i) {
      ASSERT_EQ(scene.result.buffer.data[i], plainResult.buffer.data[i]) << "result value " << i;
    }

    // The scene has pixels of both kinds.
    std::int64_t blendedAgain = 0;
    // A NaN in a pixel's first darkening value marks it for blending again; the scene must have
    // some such pixels, but fewer than half, so both paths are tested.
    for (std::int64_t p = 0; p < std::int64_t{size.width} * size.height; ++p) {
      blendedAgain += std::isnan(planes.darkening.data[p * 3]) ? 1 : 0;
    }
    EXPECT_GT(blendedAgain, 0);
    EXPECT_LT(blendedAgain, std::int64_t{size.width} * size.height / 2);

    // The planes were filled at 0.4; strengths 0 and 1 test both ends of the range.
    for (const float strength : {0.0f, 0.15f, 0.4f, 0.73f, 1.0f}) {
      std::vector<std::uint8_t> fromPlanes(picture.size(), 7);
      ASSERT_TRUE(PictureFromStrengthPlanes(planes, scene.Blend(strength), scene.photo.buffer, transform,
                                            {fromPlanes.data(), size.width, size.height}, c.threads));
      EXPECT_LE(LargestLevelDifference(fromPlanes, scene.Picture(strength, transform, size.width, size.height)), 1)
          << "strength " << strength;
    }
    // With an RGBA photo the picture's alpha must equal the rounded alpha of the photo's own
    // display image, not one taken from the network.
    if (c.photoChannels == 4) {  // the photo's transparency, averaged as its own display image has it
      OwnedImage photoDisplay(size.width, size.height, 4);
      ASSERT_TRUE(MakeDisplayImage(scene.photo.buffer, photoDisplay.buffer));
      for (std::int64_t p = 0; p < photoDisplay.buffer.PixelCount(); ++p)
        ASSERT_EQ(picture[p * 4 + 3], FloatToByteRounded(photoDisplay.buffer.data[p * 4 + 3], 255.0f)) << p;
    }
  }
}

// Planes shrunk to a smaller picture give, at every strength, the display
// picture of that strength averaged down to the smaller size (the blend is
// linear in the strength where nothing clamps); a pixel over a speck that
// the blend could clamp is blended from the photo under it, as the picture
// of that size would have it. The photo's transparency is averaged too.
TEST(ShrinkStrengthPlanes, GiveTheDisplayPictureAveragedDown) {
  const struct {
    const char* name;
    int width, height, channels;
    int displayWidth, displayHeight, shownWidth, shownHeight;
  } cases[] = {
      {"a third, with alpha", 90, 60, 4, 90, 60, 30, 20},
      {"uneven boxes", 97, 61, 3, 53, 37, 23, 16},
      {"one row", 40, 30, 3, 20, 15, 9, 1},
  };
  for (const auto& c : cases) {
    // Each case runs with and without specks; the count of pixels blended again must be nonzero
    // exactly when there are specks.
    for (const bool specks : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (specks ? ", specks" : ""));
      GrainScene scene(c.width, c.height, c.channels, 4, specks);
      const bool withAlpha = c.channels == 4;
      StrengthPlanes display, shown;
      ASSERT_TRUE(display.Allocate(c.displayWidth, c.displayHeight, withAlpha));
      ASSERT_TRUE(shown.Allocate(c.shownWidth, c.shownHeight, withAlpha));
      std::vector<std::uint8_t> unused(static_cast<std::size_t>(c.displayWidth) * c.displayHeight * 4);
      ASSERT_TRUE(BlendIntoPicture(scene.Blend(0.35f), scene.photo.buffer, scene.result.buffer, {},
                                   {unused.data(), c.displayWidth, c.displayHeight}, 3, &display));
      // Shrinking keeps the strength the planes were filled at, 0.35.
      ASSERT_TRUE(ShrinkStrengthPlanes(display, shown, 4));
      EXPECT_EQ(shown.strength, 0.35f);
      // The column spans depend only on the widths, so they are computed once; each row's span
      // comes from BoxAverageSpan inside the loop.
      const std::vector<SourceSpan> columns = BoxAverageSpans(c.displayWidth, c.shownWidth);
      for (const float strength : {0.0f, 0.35f, 0.8f, 1.0f}) {
        std::vector<std::uint8_t> full(unused.size());
        std::vector<std::uint8_t> averaged(static_cast<std::size_t>(c.shownWidth) * c.shownHeight * 4);
        ASSERT_TRUE(PictureFromStrengthPlanes(display, scene.Blend(strength), scene.photo.buffer, {},
                                              {full.data(), c.displayWidth, c.displayHeight}));
        for (int y = 0; y < c.shownHeight; ++y) {
          const SourceSpan rows = BoxAverageSpan(y, c.displayHeight, c.shownHeight);
          // Averages the rows of the full-size picture that fall in this output row's span into
          // one row of the averaged picture.
          AverageBoxRow(BoxRows<std::uint8_t>{full.data() + rows.begin * c.displayWidth * 4,
                                              std::int64_t{c.displayWidth} * 4, rows.end - rows.begin, 4, 4},
                        columns.data(), c.shownWidth, averaged.data() + std::size_t{4} * c.shownWidth * y, 4);
        }
        const std::vector<std::uint8_t> direct = scene.Picture(strength, {}, c.shownWidth, c.shownHeight);
        std::vector<std::uint8_t> picture(averaged.size(), 7);
        ASSERT_TRUE(PictureFromStrengthPlanes(shown, scene.Blend(strength), scene.photo.buffer, {},
                                              {picture.data(), c.shownWidth, c.shownHeight}));
        int blendedAgain = 0;
        for (std::size_t p = 0; p < picture.size() / 4; ++p) {
          const bool speck = std::isnan(shown.darkening.data[p * 3]);
          blendedAgain += speck;
          for (int k = 0; k < 4; ++k) {
            // A speck pixel's colours come from the direct picture of the small size, while its
            // alpha and every other pixel come from the averaged one.
            const int expected = (speck && k < 3 ? direct : averaged)[p * 4 + k];
            ASSERT_LE(std::abs(picture[p * 4 + k] - expected), 1) << "strength " << strength << " pixel " << p;
          }
        }
        EXPECT_EQ(blendedAgain > 0, specks) << "strength " << strength;
      }
    }
  }

  // Planes that cannot be shrunk that way are left as they were.
  StrengthPlanes small, large, opaque;
  ASSERT_TRUE(small.Allocate(10, 8, true) && large.Allocate(20, 15, true) && opaque.Allocate(5, 4, false));
  small.strength = 0.25f;
  // A shrink to larger planes is refused, as is one to planes without alpha from planes that have
  // it.
  EXPECT_FALSE(ShrinkStrengthPlanes(small, large));   // larger than the planes it comes from
  EXPECT_FALSE(ShrinkStrengthPlanes(large, opaque));  // the photo's alpha would be lost
  // A failed shrink must not copy the source's strength of 0.25.
  EXPECT_NE(large.strength, 0.25f);
}

// Where nothing can be clamped, the picture comes from the planes alone:
// what the photo and the network output hold afterwards does not reach it.
TEST(PictureFromStrengthPlanes, NeedsNeitherThePhotoNorTheNetworkWhereNothingClamps) {
  // Without specks nothing leaves 0..1, so no pixel is marked for blending again.
  GrainScene scene(36, 24, 3, 4, false);
  StrengthPlanes planes;
  ASSERT_TRUE(planes.Allocate(12, 8));
  std::vector<std::uint8_t> picture(12 * 8 * 4);
  ASSERT_TRUE(BlendIntoPicture(scene.Blend(0.2f), scene.photo.buffer, scene.result.buffer, {}, {picture.data(), 12, 8},
                               kPixelJobThreads, &planes));
  // The expected picture at 0.9 is made while the photo and network still hold their first values.
  const std::vector<std::uint8_t> expected = scene.Picture(0.9f, {}, 12, 8);

  scene.photo.Fill({0.5f, 0.5f, 0.5f});
  std::fill(scene.network.begin(), scene.network.end(), 0.1f);
  // Checks that the overwrite would change a freshly blended picture by more than one level, so
  // the next check is not passing by chance.
  ASSERT_GT(LargestLevelDifference(scene.Picture(0.9f, {}, 12, 8), expected), 1) << "the overwrite shows";
  // Drawn from planes filled at 0.2, the picture at 0.9 must still match the one from the old
  // photo and network.
  ASSERT_TRUE(PictureFromStrengthPlanes(planes, scene.Blend(0.9f), scene.photo.buffer, {}, {picture.data(), 12, 8}));
  EXPECT_LE(LargestLevelDifference(picture, expected), 1);
}

TEST(StrengthPlanes, PlanesOfAnotherSizeAreRefusedWithoutWriting) {
  GrainScene scene(20, 10, 3, 4), rgbaScene(20, 10, 4, 4);
  StrengthPlanes planes, empty;
  ASSERT_TRUE(planes.Allocate(10, 5));
  std::vector<std::uint8_t> picture(10 * 4 * 4, 7);
  // One row shorter than the 10 × 5 planes.
  const ViewPicture shorter{picture.data(), 10, 4};
  const auto untouched = [&] { return std::all_of(picture.begin(), picture.end(), [](std::uint8_t b) { return b == 7; }); };
  const struct {
    const char* name;
    std::function<bool()> call;
  } cases[] = {
      {"planes taller than the picture",
       [&] { return PictureFromStrengthPlanes(planes, scene.Blend(0.5f), scene.photo.buffer, {}, shorter); }},
      {"no planes", [&] { return PictureFromStrengthPlanes(empty, scene.Blend(0.5f), scene.photo.buffer, {}, shorter); }},
      {"planes without the alpha of a photo with one",
       [&] {
         StrengthPlanes opaque;
         const ViewPicture full{picture.data(), 10, 4};
         return opaque.Allocate(10, 4) &&
                BlendIntoPicture(scene.Blend(0.5f), rgbaScene.photo.buffer, scene.result.buffer, {}, full,
                                 kPixelJobThreads, &opaque);
       }},
      {"filled beside a picture of another size",
       [&] {
         return BlendIntoPicture(scene.Blend(0.5f), scene.photo.buffer, scene.result.buffer, {}, shorter,
                                 kPixelJobThreads, &planes);
       }},
  };
  for (const auto& c : cases) {
    scene.result.Fill({-1.0f, -1.0f, -1.0f});
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_TRUE(untouched()) << c.name;
    EXPECT_EQ(scene.result.buffer.data[0], -1.0f) << c.name;
  }
  // After Release the planes no longer fit even the size they were allocated at.
  planes.Release();
  EXPECT_FALSE(planes.Fit(10, 5));
}

}  // namespace
}  // namespace tarsel
