// What the engine makes of a photo as soon as it has it (the unprocessed
// picture on screen, the portrait-scale model's input) is the same whether it
// was made while the photo decoded or in a pass afterwards: JPEG photos in
// every kind of orientation, photos of other kinds, photos whose screen
// colours need a transform, one after another on one engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/photo_creator.h"
#include "pixels/box_average.h"
#include "pixels/display_image.h"
#include "platform/registry.h"
#include "test_support/fake_corvane_table.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::FakeCorvane;
using test::PhotoLayout;
using test::TestPhoto;

std::vector<float> ValuesOf(const ImageBuffer& image) { return {image.data, image.data + image.ValueCount()}; }

TEST(PicturesWhileDecoding, SameAsMadeFromTheWholePhoto) {
  ASSERT_TRUE(WriteRegistryStringW(L"Lumevo Tarsel", "faceSize", "1"));
  test::ScratchFolder folder("early-pictures");
  FakeCorvane::Reset();
  PhotoCreator engine(true);
  engine.libraries.push_back(test::MakeFakeLibrary("main"));
  engine.libraries.push_back(test::MakeFakeLibrary("regression"));

  struct Case {
    const char* name;
    FREE_IMAGE_FORMAT format;
    int width, height;  // as stored
    int orientation;
    bool adobeRgb;      // screen colours through a transform
  };
  // Wider than the screen's 3000 pixels, so the picture averages blocks of
  // two columns and rows; fewer rows than the model's 256, so its input
  // repeats rows.
  const Case cases[] = {
      {"upright.jpg", FIF_JPEG, 3100, 47, 1, false},
      {"half-turn.jpg", FIF_JPEG, 3100, 47, 3, false},
      {"quarter.jpg", FIF_JPEG, 47, 3100, 6, false},
      {"other.png", FIF_PNG, 3100, 47, 0, false},
      {"flipped.jpg", FIF_JPEG, 3010, 500, 4, false},
      {"adobe.jpg", FIF_JPEG, 3100, 47, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPhoto photo(c.format, PhotoLayout::kRgb, c.width, c.height);
    photo.exifOrientation = c.orientation;
    if (c.adobeRgb) photo.iccProfile = test::AdobeRgbProfile();
    test::WriteTestPhoto(folder / c.name, photo);

    ASSERT_TRUE(engine.LoadImageFile(folder / c.name));
    const ImageBuffer& loaded = engine.imageHandler.image;
    ASSERT_EQ(loaded.width, std::max(c.width, c.height));  // upright: the longer side across
    OwnedImage picture(engine.displayWidth, engine.displayHeight, 4);
    ASSERT_TRUE(MakeDisplayImage(loaded, picture));
    if (c.adobeRgb) {
      EXPECT_NE(ValuesOf(engine.displayImage), ValuesOf(picture)) << "shown without the screen's transform";
    } else {
      EXPECT_EQ(ValuesOf(engine.displayImage), ValuesOf(picture));
    }
    OwnedImage modelInput(256, 256, 3);
    ASSERT_TRUE(DownscaleByAveraging(loaded, modelInput));
    EXPECT_EQ(FakeCorvane::Script().lastInputPixels, ValuesOf(modelInput));
  }
  EXPECT_EQ(FakeCorvane::Script().regressions, 6);
}

}  // namespace
}  // namespace tarsel
