// The memory kept between the photos of a run, on images of its own.
#include "engine/spare_blocks.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace tarsel {
namespace {

// One photo's images, as the engine holds them.
struct Photo {
  OwnedImage photo{8, 6, 3};
  OwnedImage nextPhoto;
  SharedImage result{OwnedImage(8, 6, 3)};
  OwnedImage display{4, 3, 4};
  std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(48, 255);
  PhotoImages Images() { return {photo, nextPhoto, result, display, mask}; }
};

int KeptBlocks(const SpareBlocks& spares) {
  int kept = 0;
  spares.ForEachBlock([&](const void* block, std::size_t) { kept += block != nullptr; });
  return kept;
}

TEST(SpareBlocks, ThePhotosBlocksServeTheNextPhotosImages) {
  SpareBlocks spares;
  Photo first;
  const float* photo = first.photo.data;
  const float* display = first.display.data;
  const std::uint8_t* mask = first.mask.data();
  spares.Keep(first.Images());
  EXPECT_EQ(first.photo.data, nullptr);
  EXPECT_EQ(first.nextPhoto.data, photo);  // the next load fills it
  EXPECT_EQ(first.display.data, nullptr);
  EXPECT_EQ(first.mask.capacity(), 0u);
  // The result's block is not kept: it would add to the next photo's peak.
  EXPECT_NE(first.result->data, nullptr);

  OwnedImage nextDisplay;
  std::vector<std::uint8_t> nextMask;
  spares.PutBack(nextDisplay, nextMask);
  EXPECT_EQ(nextDisplay.data, display);
  EXPECT_EQ(nextMask.data(), mask);
  EXPECT_EQ(KeptBlocks(spares), 0);  // taken once: nothing is kept any more
}

// The command line's result took the photo's block: that block, whose pages
// are in memory, serves the next photo, not the result's untouched one.
TEST(SpareBlocks, AResultThatTookThePhotosBlockGivesItToTheNextPhoto) {
  SpareBlocks spares;
  Photo photo;
  OwnedImage untouched = photo.result.Exchange(std::move(photo.photo));
  const float* pixels = photo.result->data;
  spares.Keep(photo.Images());
  EXPECT_EQ(photo.nextPhoto.data, pixels);
  EXPECT_EQ(photo.result->data, nullptr);
  EXPECT_NE(untouched.data, nullptr);
}

// Images that already hold blocks keep them; the kept ones go.
TEST(SpareBlocks, PutBackNeverReplacesABlockAnImageHolds) {
  SpareBlocks spares;
  Photo before;
  spares.Keep(before.Images());
  OwnedImage display(2, 2, 4);
  const float* own = display.data;
  std::vector<std::uint8_t> mask(4, 255);
  spares.PutBack(display, mask);
  EXPECT_EQ(display.data, own);
  EXPECT_EQ(mask.size(), 4u);
  EXPECT_EQ(KeptBlocks(spares), 0);
}

TEST(SpareBlocks, ReleaseFreesEveryKeptBlockAndCountsNoneAfterwards) {
  SpareBlocks spares;
  Photo photo;
  spares.Keep(photo.Images());
  std::set<const void*> blocks;
  std::size_t bytes = 0;
  spares.ForEachBlock([&](const void* block, std::size_t size) {
    if (block != nullptr) blocks.insert(block), bytes += size;
  });
  EXPECT_EQ(blocks.size(), 2u);  // the display image's and the mask's
  EXPECT_GE(bytes, 4u * 3 * 4 * sizeof(float) + 48);
  spares.Release(photo.nextPhoto);
  EXPECT_EQ(photo.nextPhoto.data, nullptr);
  EXPECT_EQ(KeptBlocks(spares), 0);
}

}  // namespace
}  // namespace tarsel
