// A strength change in the window: the processed view is redrawn from the
// strength planes of the last blend, the full-size result is left as it was,
// and whatever reads the result (the save, a host) blends it first. The fake
// inference library answers 0.25 everywhere (alpha too).
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "engine/photo_creator.h"
#include "imagefiles/color_transform.h"
#include "pixels/blended_picture.h"
#include "pixels/darken_blend.h"
#include "pixels/display_image.h"
#include "pixels/pixel_clamp.h"
#include "test_support/fake_corvane_table.h"
#include "test_support/owned_image.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::FakeCorvane;

// The tool as in a window, with a photo that has grain and a mask with holes.
class StrengthEngine : public PhotoCreator {
 public:
  StrengthEngine() : PhotoCreator(true) {
    FakeCorvane::Reset();
    libraries.push_back(test::MakeFakeLibrary("main"));
    libraries.push_back(test::MakeFakeLibrary("regression"));
    textureUploadsEnabled = true;
  }

  // Opens `path`, then gives the photo grain (from `seed`) and the mask
  // holes and soft edges.
  bool Open(const std::filesystem::path& path, unsigned seed = 1) {
    if (!LoadImageFile(path)) return false;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.15f, 0.9f);
    for (std::int64_t i = 0; i < inputImage.ValueCount(); ++i) inputImage.data[i] = value(random);
    auto lock = maskSnapshot.Lock();
    for (std::size_t i = 0; i < mask.size(); ++i) {
      const std::size_t x = i % static_cast<std::size_t>(inputImage.width), y = i / inputImage.width;
      mask[i] = (x / 6 + y / 5) % 3 == 0 ? 0 : (x + y) % 5 == 0 ? static_cast<std::uint8_t>(random() & 0xFF) : 255;
    }
    maskSnapshot.MarkAll();
    return true;
  }

  // The processed view's 8-bit picture.
  std::vector<std::uint8_t> Shown() const {
    const Texture* view = processedTexture.Peek();
    if (view == nullptr || view->Bytes() == nullptr) return {};
    return std::vector<std::uint8_t>(view->Bytes(), view->Bytes() + std::size_t{4} * view->Width() * view->Height());
  }

  // The picture that blending the whole photo now at `strength` makes.
  std::vector<std::uint8_t> Expected(float strength) {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(displayWidth) * displayHeight * 4);
    test::OwnedImage result(inputImage.width, inputImage.height, 3);
    const DarkenBlendInputs blend{networkOutput.data, networkOutput.channels, nullptr, nullptr, mask.data(), strength};
    EXPECT_TRUE(BlendIntoPicture(blend, inputImage, result.buffer,
                                 MonitorPictureTransform(imageHandler.rgbaTransform.get(),
                                                         imageHandler.tabledTransform.get()),
                                 {picture.data(), displayWidth, displayHeight}, 1));
    return picture;
  }

  // Saves to `path` as the window's save does, step by step.
  bool Save(const std::filesystem::path& path) {
    if (!SaveOutputFile(path, false, false, false, nullptr)) return false;
    for (int steps = 0; saveSession.request.confirmed && steps < 10; ++steps) SaveImage(false);
    return lastSaveSucceeded;
  }
};

int LargestLevelDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

// Two PNG files hold the same pixels, byte for byte.
void ExpectSamePixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  FIBITMAP* first = FreeImage_Load(FIF_PNG, a.c_str());
  FIBITMAP* second = FreeImage_Load(FIF_PNG, b.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(FreeImage_GetPitch(first), FreeImage_GetPitch(second));
  ASSERT_EQ(FreeImage_GetHeight(first), FreeImage_GetHeight(second));
  const std::size_t bytes = std::size_t{FreeImage_GetPitch(first)} * FreeImage_GetHeight(first);
  EXPECT_TRUE(std::equal(FreeImage_GetBits(first), FreeImage_GetBits(first) + bytes, FreeImage_GetBits(second)));
  FreeImage_Unload(first);
  FreeImage_Unload(second);
}

class StrengthChange : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteTestPhoto(folder / "photo.png", test::TestPhoto(FIF_PNG)); }
  test::ScratchFolder folder{"strength"};
};

TEST_F(StrengthChange, RedrawsTheViewWithoutTheResultAndItsReadersBlendIt) {
  StrengthEngine engine;
  ASSERT_TRUE(engine.Open(folder / "photo.png"));
  engine.SetEffectStrength(0.3f);
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));
  EXPECT_TRUE(engine.resultComposed);
  EXPECT_EQ(engine.Shown(), engine.Expected(0.3f));  // the first blend of these inputs

  ImageBuffer& result = engine.resultImage.Pixels();
  for (const float strength : {0.8f, 0.0f, 1.0f, 0.55f}) {
    std::fill_n(result.data, result.ValueCount(), -1.0f);
    engine.SetEffectStrength(strength);
    ASSERT_TRUE(engine.UpdateImage(true, {}, true)) << strength;
    EXPECT_LE(LargestLevelDifference(engine.Shown(), engine.Expected(strength)), 1) << strength;
    EXPECT_FALSE(engine.resultComposed) << strength;
    EXPECT_EQ(result.data[0], -1.0f) << strength << ": a strength change blends no result";
  }

  // A host's copy of the result is blended at the strength shown.
  test::OwnedImage expected(result.width, result.height, 3), copy(result.width, result.height, 3);
  ASSERT_TRUE(StartBlendWorkers(engine.networkOutput.data, engine.inputImage, expected.buffer, engine.mask.data(),
                                0.55f, 4));
  ASSERT_TRUE(engine.GetResultImage(copy.buffer, false));
  EXPECT_TRUE(engine.resultComposed);
  EXPECT_TRUE(std::equal(copy.buffer.data, copy.buffer.data + copy.buffer.ValueCount(), expected.buffer.data));
}

// While the brush, the eraser or "Hold to view mask" shows the mask
// preview, strength changes and strokes redraw the preview alone: a host's
// copy of the result taken then holds the strength and mask of that moment.
TEST_F(StrengthChange, AHostsCopyDuringTheMaskPreviewHoldsTheCurrentStrengthAndMask) {
  StrengthEngine engine;
  ASSERT_TRUE(engine.Open(folder / "photo.png"));
  engine.SetEffectStrength(0.3f);
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));
  ASSERT_TRUE(engine.resultComposed);

  engine.maskTool = kMaskToolBrush;
  engine.SetEffectStrength(0.8f);
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));  // the preview, not the result
  MaskStroke stroke;
  engine.brushRadius = 12;
  engine.PaintMaskStroke(stroke, 20, 16, false, true);
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));

  const ImageBuffer& photo = engine.inputImage;
  test::OwnedImage expected(photo.width, photo.height, 3), copy(photo.width, photo.height, 3);
  ASSERT_TRUE(StartBlendWorkers(engine.networkOutput.data, photo, expected.buffer, engine.mask.data(), 0.8f, 4));
  ASSERT_TRUE(engine.GetResultImage(copy.buffer, false));
  EXPECT_TRUE(std::equal(copy.buffer.data, copy.buffer.data + copy.buffer.ValueCount(), expected.buffer.data));
}

// The planes answer for one photo, network output and mask: after any of
// them changes, the next strength change shows the new inputs.
TEST_F(StrengthChange, ThePlanesGoWithTheInputsTheyWereMadeFrom) {
  test::WriteTestPhoto(folder / "other.png", test::TestPhoto(FIF_PNG));
  const struct {
    const char* name;
    std::function<void(StrengthEngine&)> change;
  } changes[] = {
      {"a stroke of the eraser",
       [](StrengthEngine& e) {
         MaskStroke stroke;
         e.brushRadius = 12;
         e.PaintMaskStroke(stroke, 40, 16, false, true);
       }},
      {"the mask filled", [](StrengthEngine& e) { e.FillMask(90); }},
      {"the mask inverted", [](StrengthEngine& e) { e.InvertMask(); }},
      // The fake library fills the same block again: only the prediction
      // itself tells the planes apart.
      {"a new prediction",
       [](StrengthEngine& e) {
         FakeCorvane::Script().outputValue = 0.1f;
         e.predictor.resultValid = false;
       }},
      {"another tile count",
       [](StrengthEngine& e) {
         FakeCorvane::Script().outputValue = 0.1f;
         e.predictor.tileCount = 5;
       }},
      {"another photo of the same size", [&](StrengthEngine& e) { ASSERT_TRUE(e.Open(folder / "other.png", 2)); }},
  };
  for (const auto& c : changes) {
    StrengthEngine engine;
    ASSERT_TRUE(engine.Open(folder / "photo.png"));
    engine.SetEffectStrength(0.3f);
    ASSERT_TRUE(engine.UpdateImage(true, {}, true)) << c.name;
    engine.SetEffectStrength(0.6f);
    ASSERT_TRUE(engine.UpdateImage(true, {}, true)) << c.name;  // from the planes
    const std::vector<std::uint8_t> before = engine.Expected(0.9f);

    c.change(engine);
    engine.SetEffectStrength(0.9f);
    ASSERT_TRUE(engine.UpdateImage(true, {}, true)) << c.name;
    const std::vector<std::uint8_t> after = engine.Expected(0.9f);
    ASSERT_GT(LargestLevelDifference(before, after), 1) << c.name << ": the change shows";
    EXPECT_LE(LargestLevelDifference(engine.Shown(), after), 1) << c.name;
  }
}

// The retouched view of a photo with alpha is as transparent as the photo's
// own view: the blend's first picture and the ones a strength change makes.
TEST_F(StrengthChange, TheRetouchedViewOfAPhotoWithAlphaShowsItsTransparency) {
  test::WriteTestPhoto(folder / "alpha.png", test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgba, 60, 40));
  StrengthEngine engine;
  ASSERT_TRUE(engine.Open(folder / "alpha.png"));
  ASSERT_EQ(engine.inputImage.channels, 4);
  test::OwnedImage own(engine.displayWidth, engine.displayHeight, 4);
  ASSERT_TRUE(MakeDisplayImage(engine.inputImage, own.buffer));
  for (const float strength : {0.3f, 0.8f, 0.0f}) {
    engine.SetEffectStrength(strength);
    ASSERT_TRUE(engine.UpdateImage(true, {}, true)) << strength;
    const std::vector<std::uint8_t> shown = engine.Shown();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(own.buffer.PixelCount()) * 4);
    int opaque = 0;
    for (std::int64_t p = 0; p < own.buffer.PixelCount(); ++p) {
      ASSERT_EQ(shown[p * 4 + 3], FloatToByteRounded(own.buffer.data[p * 4 + 3], 255.0f)) << strength << " pixel " << p;
      opaque += shown[p * 4 + 3] == 255;
    }
    EXPECT_LT(opaque, own.buffer.PixelCount() / 10) << strength;
    EXPECT_LE(LargestLevelDifference(shown, engine.Expected(strength)), 1) << strength;
  }
}

// While the strength slider is dragged over the whole photo in view, each
// step's picture is made at the size the view shows it, from the display
// planes; the display picture follows once the drag has ended. A save in the
// middle of the drag writes the photo blended at the strength of that moment.
TEST_F(StrengthChange, WhileDraggedThePictureIsMadeAtTheSizeShownAndTheDisplayPictureFollows) {
  test::WriteTestPhoto(folder / "wide.png", test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgba, 120, 80));
  {
    // The save of the strength the drag ends at, by a window that never
    // showed it (one engine at a time: they share the fake library).
    StrengthEngine unseen;
    unseen.textureUploadsEnabled = false;
    ASSERT_TRUE(unseen.Open(folder / "wide.png"));
    unseen.SetEffectStrength(0.05f);
    ASSERT_TRUE(unseen.Save(folder / "unseen.png"));
  }
  StrengthEngine engine;
  ASSERT_TRUE(engine.Open(folder / "wide.png"));
  const int shownWidth = 45, shownHeight = 30;
  engine.SetShownSize({shownWidth, shownHeight});
  engine.SetEffectStrength(0.3f);
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));  // the first blend: the display picture and its planes
  ASSERT_EQ(engine.processedTexture.Peek()->Width(), engine.displayWidth);

  engine.FollowStrengthDrag(true);
  for (const float strength : {0.45f, 0.9f, 0.05f}) {
    engine.SetEffectStrength(strength);
    ASSERT_TRUE(engine.UpdateImage(true, {}, true)) << strength;
    const Texture* shown = engine.processedTexture.Peek();
    ASSERT_EQ(shown->Width(), shownWidth) << strength;
    ASSERT_EQ(shown->Height(), shownHeight) << strength;
    // What the photo blended at this strength and shown at this size looks
    // like: within two levels (the planes were averaged twice).
    std::vector<std::uint8_t> expected(std::size_t{4} * shownWidth * shownHeight);
    test::OwnedImage result(engine.inputImage.width, engine.inputImage.height, 3);
    const DarkenBlendInputs blend{engine.networkOutput.data, 4, nullptr, nullptr, engine.mask.data(), strength};
    ASSERT_TRUE(
        BlendIntoPicture(blend, engine.inputImage, result.buffer, {}, {expected.data(), shownWidth, shownHeight}));
    EXPECT_LE(LargestLevelDifference(engine.Shown(), expected), 2) << strength;
  }
  // A save now holds the strength of the drag's last step, at full size:
  // the same file as a save at that strength that was never shown.
  ASSERT_TRUE(engine.Save(folder / "during.png"));
  ExpectSamePixels(folder / "during.png", folder / "unseen.png");

  engine.viewChanged = false;
  engine.FollowStrengthDrag(false);
  EXPECT_TRUE(engine.viewChanged) << "the end of the drag asks for the display picture";
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));
  EXPECT_EQ(engine.processedTexture.Peek()->Width(), engine.displayWidth);
  EXPECT_LE(LargestLevelDifference(engine.Shown(), engine.Expected(0.05f)), 1);

  // A view as large as the display picture (zoomed in) gets it while dragged.
  engine.SetShownSize({engine.displayWidth * 2, engine.displayHeight * 2});
  engine.FollowStrengthDrag(true);
  engine.SetEffectStrength(0.6f);
  ASSERT_TRUE(engine.UpdateImage(true, {}, true));
  EXPECT_EQ(engine.processedTexture.Peek()->Width(), engine.displayWidth);
  EXPECT_LE(LargestLevelDifference(engine.Shown(), engine.Expected(0.6f)), 1);
}

// The pixels a save writes after strength changes in the window are those
// of a save at that strength that was never shown.
TEST_F(StrengthChange, ASaveAfterChangesInTheViewHoldsTheLastStrength) {
  {
    StrengthEngine viewed;
    ASSERT_TRUE(viewed.Open(folder / "photo.png"));
    viewed.SetEffectStrength(0.3f);
    ASSERT_TRUE(viewed.UpdateImage(true, {}, true));
    viewed.SetEffectStrength(0.8f);
    ASSERT_TRUE(viewed.UpdateImage(true, {}, true));
    ASSERT_FALSE(viewed.resultComposed);  // the view came from the planes
    ASSERT_TRUE(viewed.Save(folder / "viewed.png"));
  }
  {
    StrengthEngine unseen;
    unseen.textureUploadsEnabled = false;
    ASSERT_TRUE(unseen.Open(folder / "photo.png"));
    unseen.SetEffectStrength(0.8f);
    ASSERT_TRUE(unseen.Save(folder / "unseen.png"));
  }
  ExpectSamePixels(folder / "viewed.png", folder / "unseen.png");
}

}  // namespace
}  // namespace tarsel
