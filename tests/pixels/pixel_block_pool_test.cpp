#include "pixels/pixel_block_pool.h"

#include <gtest/gtest.h>

#include <thread>

#include "pixels/texture_slot.h"

namespace tarsel {
namespace {

// The processed view's cycle: a picture is written into a block, handed to a
// texture without a copy, and once the GUI thread has it on the GPU (the
// texture drops its pixels) the next picture is written into the same block.
TEST(PixelBlockPool, ThePictureBeforeGivesItsBlockToTheNext) {
  PixelBlockPool pool;
  std::shared_ptr<std::uint8_t[]> block = pool.Take(2 * 3 * 4);
  ASSERT_TRUE(block);
  std::uint8_t* const memory = block.get();
  memory[0] = 200;
  std::unique_ptr<Texture> texture = Texture::TakingBytes(std::move(block), 2, 3);
  ASSERT_TRUE(texture);
  EXPECT_TRUE(texture->EightBit());
  EXPECT_EQ(texture->Bytes(), memory);  // no copy
  EXPECT_EQ(pool.SpareSize(), 0u);      // still the texture's

  std::thread gui([&] { texture->DropPixels(); });  // uploaded on the GUI thread
  gui.join();
  EXPECT_EQ(pool.SpareSize(), 24u);
  EXPECT_EQ(pool.Take(24).get(), memory);

  // A picture of another size gets a block of its own; the one it replaces
  // in the pool goes.
  std::shared_ptr<std::uint8_t[]> other = pool.Take(8);
  ASSERT_TRUE(other);
  EXPECT_NE(other.get(), memory);
  other.reset();
  EXPECT_EQ(pool.SpareSize(), 8u);
  pool.Release();
  EXPECT_EQ(pool.SpareSize(), 0u);
  EXPECT_FALSE(pool.Take(0));
}

TEST(PixelBlockPool, ABlockOutlivingThePoolIsFreed) {
  std::shared_ptr<std::uint8_t[]> block;
  {
    PixelBlockPool pool;
    block = pool.Take(16);
  }
  ASSERT_TRUE(block);
  block.reset();  // nothing to give it back to: freed (AddressSanitizer watches for a leak)
}

TEST(Texture, TakingBytesRefusesWhatFromBytesRefuses) {
  PixelBlockPool pool;
  EXPECT_FALSE(Texture::TakingBytes(nullptr, 2, 2));
  EXPECT_FALSE(Texture::TakingBytes(pool.Take(16), 0, 2));
  EXPECT_FALSE(Texture::TakingBytes(pool.Take(16), 2, -1));
}

}  // namespace
}  // namespace tarsel
