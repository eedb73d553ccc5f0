// What the open photo gives back when it goes (the memory a photo replacing
// it may count on), and the blocks left to the process's exit.
#include "engine/photo_memory_policy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/photo_engine.h"
#include "pixels/pixel_memory.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

class OpenPhotoMemory : public ::testing::Test {
 protected:
  OpenPhotoMemory() {
    engine.standalone = true;
    engine.hasPortraitScaleOptions = false;
    test::WriteTestPhoto(photo, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 640, 480));
  }
  // The bytes of the open photo's own blocks: the photo, the result, the
  // display image and the mask.
  std::int64_t PhotoBlockBytes() const {
    return static_cast<std::int64_t>(PixelBlockCapacity(engine.imageHandler.image.data) +
                                     PixelBlockCapacity(engine.resultImage->data) +
                                     PixelBlockCapacity(engine.displayImage.data) + engine.mask.capacity());
  }
  std::int64_t Freed() const { return engine.memoryPolicy.OfOpenPhoto().mappedBytes; }

  test::ScratchFolder folder{"memory-policy"};
  const std::filesystem::path photo = folder / "portrait.png";
  PhotoEngine engine;
};

TEST_F(OpenPhotoMemory, TheOpenPhotoGivesBackEachOfItsBlocksOnce) {
  EXPECT_EQ(Freed(), 0);  // no photo
  ASSERT_TRUE(engine.LoadImageFile(photo));
  const std::int64_t blocks = PhotoBlockBytes();
  ASSERT_GT(blocks, 640 * 480 * 3 * 4);
  EXPECT_EQ(Freed(), blocks);

  // The network's output goes with the photo too, counted by its floats.
  std::vector<float> output(32 * 16 * 4);
  engine.networkOutput = CorvaneImage{32, 16, 4, output.data()};
  EXPECT_EQ(Freed(), blocks + static_cast<std::int64_t>(output.size() * sizeof(float)));
  // A block held twice is given back once.
  engine.networkOutput.data = engine.displayImage.data;
  EXPECT_EQ(Freed(), blocks);
  engine.networkOutput = CorvaneImage{};
}

// While a thread may be replacing the blocks, or a run keeps them for its
// next photo, nothing of them can be counted on.
TEST_F(OpenPhotoMemory, NothingCountsAsFreedWhileAThreadHoldsThePhotoOrARunKeepsIt) {
  ASSERT_TRUE(engine.LoadImageFile(photo));
  struct Case {
    const char* name;
    std::function<void()> set, reset;
  };
  const Case cases[] = {
      {"worker counted", [&] { engine.busyCounter = 1; }, [&] { engine.busyCounter = 0; }},
      {"batch thread", [&] { engine.batchQueue.batchThreadActive = true; },
       [&] { engine.batchQueue.batchThreadActive = false; }},
      {"run of photos", [&] { engine.memoryPolicy.BeginRun(); }, [&] { engine.memoryPolicy.EndRun(); }},
  };
  for (const Case& c : cases) {
    c.set();
    const platform::MemoryToBeFreed freed = engine.memoryPolicy.OfOpenPhoto();
    EXPECT_EQ(freed.mappedBytes, 0) << c.name;
    EXPECT_EQ(freed.residentBytes, 0) << c.name;
    c.reset();
    EXPECT_EQ(Freed(), PhotoBlockBytes()) << c.name;
  }
}

TEST_F(OpenPhotoMemory, BlocksLeftToTheExitAreNotFreedAndTheImagesAreEmpty) {
  ASSERT_TRUE(engine.LoadImageFile(photo));
  const std::int64_t inUse = PixelBlockBytesInUse();
  engine.memoryPolicy.LeaveToExit();
  EXPECT_EQ(PixelBlockBytesInUse(), inUse);
  EXPECT_EQ(engine.imageHandler.image.data, nullptr);
  EXPECT_EQ(engine.displayImage.data, nullptr);
  EXPECT_EQ(engine.resultImage->data, nullptr);
  EXPECT_FALSE(engine.inputImage.HasPixels());
  EXPECT_FALSE(engine.resultComposed);
  EXPECT_EQ(Freed(), static_cast<std::int64_t>(engine.mask.capacity()));  // only the mask is left to free

  // Freeing, in contrast, gives the blocks back.
  ASSERT_TRUE(engine.LoadImageFile(photo));
  const std::int64_t withPhoto = PixelBlockBytesInUse();
  engine.FreeImageBuffers(false);
  EXPECT_LT(PixelBlockBytesInUse(), withPhoto);
}

}  // namespace
}  // namespace tarsel
