// Photos of a folder or batch take the memory of the photo before.
#include <gtest/gtest.h>

#include "engine/block_reuse_scope.h"
#include "engine/photo_engine.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::PhotoLayout;
using test::TestPhoto;

class ReusedBlocks : public ::testing::Test {
 protected:
  ReusedBlocks() {
    engine.standalone = true;
    engine.hasPortraitScaleOptions = false;
    for (const char* name : {"a.png", "b.png"}) test::WriteTestPhoto(folder / name, TestPhoto(FIF_PNG, PhotoLayout::kRgb, 640, 480));
    test::WriteTestPhoto(folder / "small.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 64, 48));
  }
  test::ScratchFolder folder{"reuse"};
  PhotoEngine engine;
};

TEST_F(ReusedBlocks, ThePhotoAndItsWorkImagesTakeTheLastPhotosBlocksWithinARun) {
  {
    const BlockReuseScope run(engine);
    ASSERT_TRUE(engine.LoadImageFile(folder / "a.png"));
    const float* photo = engine.imageHandler.image.data;
    const float* display = engine.displayImage.data;
    const std::uint8_t* mask = engine.mask.data();
    ASSERT_TRUE(engine.LoadImageFile(folder / "b.png"));
    EXPECT_EQ(engine.imageHandler.image.data, photo);
    EXPECT_EQ(engine.displayImage.data, display);
    EXPECT_EQ(engine.mask.data(), mask);
    // A fresh photo all the same: its own pixels and a full mask.
    EXPECT_EQ(engine.inputImage.width, 640);
    EXPECT_EQ(engine.mask.size(), 640u * 480u);
    EXPECT_EQ(engine.mask.front(), 255);

    // A photo of another size takes what fits and frees the rest.
    ASSERT_TRUE(engine.LoadImageFile(folder / "small.png"));
    EXPECT_NE(engine.imageHandler.image.data, photo);
    EXPECT_EQ(engine.inputImage.width, 64);
    engine.FreeImageBuffers(false);
    EXPECT_NE(engine.imageHandler.nextImageBlock.data, nullptr);  // kept for a next photo
  }
  // The end of the run frees what no photo took, and frees are real again.
  EXPECT_EQ(engine.imageHandler.nextImageBlock.data, nullptr);
  ASSERT_TRUE(engine.LoadImageFile(folder / "a.png"));
  engine.FreeImageBuffers(false);
  EXPECT_EQ(engine.imageHandler.nextImageBlock.data, nullptr);
  EXPECT_EQ(engine.imageHandler.image.data, nullptr);
  EXPECT_EQ(engine.mask.capacity(), 0u);
}

}  // namespace
}  // namespace tarsel
