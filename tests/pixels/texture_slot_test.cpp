#include "pixels/texture_slot.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"

namespace tarsel {
namespace {

// A 1 × 1 texture whose red value carries `id`, so a test can tell textures
// apart without relying on addresses, which the allocator reuses.
std::unique_ptr<Texture> TaggedTexture(int id) {
  const float pixel[4] = {static_cast<float>(id), 0.0f, 0.0f, 1.0f};
  return Texture::FromPixels(pixel, 1, 1);
}

int TagOf(const Texture& texture) { return static_cast<int>(texture.Pixels()[0]); }

// A tagged texture that holds GPU name id + 1 of `releaseList`, as if it had
// been uploaded, so that its release shows as the deletion of that name.
std::unique_ptr<Texture> TaggedTexture(int id, const TextureReleaseList& releaseList) {
  auto texture = TaggedTexture(id);
  texture->SetGpuTexture(releaseList.OwnGpuName(static_cast<std::uint32_t>(id) + 1));
  return texture;
}

// Frame start: the tags of the textures whose GPU names are deleted.
std::vector<int> Released(TextureReleaseList& releaseList) {
  std::vector<int> released;
  releaseList.ReleaseAll([&](std::uint32_t name) { released.push_back(static_cast<int>(name) - 1); });
  std::sort(released.begin(), released.end());
  return released;
}

TEST(Texture, CopiesThePixelsAndRefusesEmptySizes) {
  // An icon's size, copied on the caller, and a view's, copied in slices.
  for (const auto& [width, height] : {std::pair{2, 3}, std::pair{1000, 300}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>(i);
    auto texture = Texture::FromPixels(pixels.data(), width, height);
    ASSERT_TRUE(texture);
    const std::vector<float> expected = pixels;
    pixels.assign(pixels.size(), -1.0f);  // the producer's buffer is reused at once
    EXPECT_EQ(texture->Width(), width);
    EXPECT_EQ(texture->Height(), height);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), texture->Pixels()));
  }

  std::vector<float> pixels(2 * 3 * 4);
  EXPECT_FALSE(Texture::FromPixels(pixels.data(), 0, 3));
  EXPECT_FALSE(Texture::FromPixels(pixels.data(), 2, -1));
  EXPECT_FALSE(Texture::FromPixels(nullptr, 2, 3));
}

TEST(Texture, TexturesSharingPixelsShareOneGpuTextureUntilTheLastGoes) {
  TextureReleaseList releaseList;
  auto first = TaggedTexture(1);
  auto sharing = first->SharingPixels();
  auto later = first->SharingPixels();
  auto copy = TaggedTexture(1);  // the same picture, but its own pixels
  ASSERT_TRUE(sharing);
  EXPECT_EQ(sharing->Pixels(), first->Pixels());

  EXPECT_FALSE(first->AdoptSharedGpuTexture());  // nothing on the GPU yet: an upload
  first->SetGpuTexture(releaseList.OwnGpuName(7));
  EXPECT_TRUE(sharing->AdoptSharedGpuTexture());
  EXPECT_EQ(sharing->GpuName(), 7u);
  EXPECT_FALSE(copy->AdoptSharedGpuTexture());
  copy->SetGpuTexture(releaseList.OwnGpuName(9));

  std::vector<std::uint32_t> deleted;
  const auto frameStart = [&] { releaseList.ReleaseAll([&](std::uint32_t name) { deleted.push_back(name); }); };
  releaseList.Queue(std::move(first));
  frameStart();
  EXPECT_EQ(deleted, std::vector<std::uint32_t>{});  // still drawn by the other
  sharing.reset();  // the last holder goes outside the list: its name is queued all the same
  EXPECT_EQ(deleted, std::vector<std::uint32_t>{});  // only the GUI thread deletes
  frameStart();
  EXPECT_EQ(deleted, std::vector<std::uint32_t>{7});
  EXPECT_FALSE(later->AdoptSharedGpuTexture());  // deleted: it must upload its own
  releaseList.Queue(std::move(copy));
  frameStart();
  EXPECT_EQ(deleted, (std::vector<std::uint32_t>{7, 9}));
  EXPECT_FALSE(releaseList.OwnGpuName(0));  // no name to own
}

// A slot that goes with its textures still on the GPU (a batch entry, the
// engine) leaves their names for the next frame start to delete.
TEST(TextureSlot, TheNamesOfATextureSlotThatGoesAreDeletedAtTheNextFrameStart) {
  TextureReleaseList releaseList;
  {
    TextureSlot slot;
    slot.Replace(TaggedTexture(1, releaseList), releaseList);
    EXPECT_EQ(Released(releaseList), std::vector<int>{});
  }
  EXPECT_EQ(Released(releaseList), std::vector<int>{1});
}

// Thumbnails: a quarter of the memory, samples truncated and clamped like
// every other float-to-byte conversion of the program.
TEST(Texture, EightBitTexturesTruncateAndClampTheirSamples) {
  const float pixels[8] = {0.0f, 0.5f, 1.0f, 1.0f, -0.2f, 1.7f, std::nanf(""), 0.999f};
  auto texture = Texture::FromPixels8(pixels, 2, 1);
  ASSERT_TRUE(texture);
  EXPECT_TRUE(texture->EightBit());
  EXPECT_EQ(texture->BytesPerPixel(), 4);
  EXPECT_EQ(texture->Pixels(), nullptr);
  EXPECT_EQ(std::vector<int>(texture->Bytes(), texture->Bytes() + 8), (std::vector<int>{0, 127, 255, 255, 0, 255, 0, 254}));
  EXPECT_EQ(Texture::FromPixels(pixels, 2, 1)->BytesPerPixel(), 16);
  texture->DropPixels();
  EXPECT_FALSE(texture->HasPixels());
  EXPECT_FALSE(Texture::FromPixels8(pixels, 0, 1));
  EXPECT_FALSE(Texture::FromPixels8(nullptr, 2, 1));
}

TEST(TextureSlot, ReplacedTextureStaysAliveUntilTheNextFrameStart) {
  TextureReleaseList releaseList;
  TextureSlot slot;
  slot.Replace(TaggedTexture(1, releaseList), releaseList);
  EXPECT_EQ(releaseList.QueuedCount(), 0u);

  Texture* drawnThisFrame = slot.Peek();
  slot.Replace(TaggedTexture(2, releaseList), releaseList);  // a producer, while the frame is built
  EXPECT_EQ(TagOf(*drawnThisFrame), 1);         // still readable (ASan watches this)
  EXPECT_EQ(TagOf(*slot.Peek()), 2);
  EXPECT_EQ(releaseList.QueuedCount(), 1u);

  EXPECT_EQ(Released(releaseList), std::vector<int>{1});
  EXPECT_EQ(releaseList.QueuedCount(), 0u);
  EXPECT_EQ(TagOf(*slot.Peek()), 2);

  slot.Clear(releaseList);
  EXPECT_TRUE(slot.Empty());
  EXPECT_EQ(Released(releaseList), std::vector<int>{2});
  slot.Replace(nullptr, releaseList);  // emptying an empty slot queues nothing
  EXPECT_EQ(releaseList.QueuedCount(), 0u);
}

// The GUI side of a slot: the newest texture is uploaded before it is drawn,
// once. `answers` says how each upload ends, in turn; `tried` records them.
struct SettlingGui {
  explicit SettlingGui(std::vector<bool> uploadAnswers) : answers(std::move(uploadAnswers)) {}
  std::vector<bool> answers;
  std::vector<int> tried;
  std::vector<int> onGpu;
  Texture* Settle(TextureSlot& slot, TextureReleaseList& releaseList) {
    return slot.SettleForDrawing(releaseList, [&](Texture& texture) {
      if (std::count(onGpu.begin(), onGpu.end(), TagOf(texture)) > 0) return true;
      tried.push_back(TagOf(texture));
      const bool uploaded = answers.at(tried.size() - 1);
      if (uploaded) onGpu.push_back(TagOf(texture));
      return uploaded;
    });
  }
};

TEST(TextureSlot, ATextureThatCannotBeUploadedKeepsThePictureShownBefore) {
  TextureReleaseList releaseList;
  TextureSlot slot;
  SettlingGui gui({true, false, true});
  slot.Replace(TaggedTexture(1, releaseList), releaseList);
  ASSERT_NE(gui.Settle(slot, releaseList), nullptr);
  EXPECT_EQ(Released(releaseList), std::vector<int>{});

  // The picture on screen waits for its successor to reach the GPU.
  slot.Replace(TaggedTexture(2, releaseList), releaseList);
  EXPECT_EQ(releaseList.QueuedCount(), 0u);
  const Texture* drawn = gui.Settle(slot, releaseList);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(TagOf(*drawn), 1);
  EXPECT_EQ(TagOf(*slot.Peek()), 1);
  EXPECT_EQ(Released(releaseList), std::vector<int>{2});

  // Picture 1 is on the GPU already: nothing is tried again.
  EXPECT_EQ(TagOf(*gui.Settle(slot, releaseList)), 1);
  slot.Replace(TaggedTexture(3, releaseList), releaseList);
  EXPECT_EQ(TagOf(*gui.Settle(slot, releaseList)), 3);
  EXPECT_EQ(Released(releaseList), std::vector<int>{1});
  EXPECT_EQ(gui.tried, (std::vector<int>{1, 2, 3}));
}

TEST(TextureSlot, ATextureThatCannotBeUploadedWithNothingBeforeLeavesTheSlotEmpty) {
  // The main window then shows the other view of the photo.
  TextureReleaseList releaseList;
  TextureSlot slot;
  SettlingGui gui({false});
  slot.Replace(TaggedTexture(1, releaseList), releaseList);
  EXPECT_EQ(gui.Settle(slot, releaseList), nullptr);
  EXPECT_TRUE(slot.Empty());
  EXPECT_EQ(Released(releaseList), std::vector<int>{1});
  EXPECT_EQ(gui.Settle(slot, releaseList), nullptr);
}

TEST(TextureSlot, AReplacementDuringTheUploadIsSettledNextFrame) {
  TextureReleaseList releaseList;
  TextureSlot slot;
  slot.Replace(TaggedTexture(1, releaseList), releaseList);
  // A producer replaces the texture while the GUI thread uploads it.
  const Texture* drawn = slot.SettleForDrawing(releaseList, [&](Texture&) {
    slot.Replace(TaggedTexture(2, releaseList), releaseList);
    return true;
  });
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(TagOf(*drawn), 1);  // drawn this once, released at the next frame start
  EXPECT_EQ(TagOf(*slot.Peek()), 2);
  EXPECT_EQ(Released(releaseList), std::vector<int>{1});
  slot.Clear(releaseList);
  EXPECT_EQ(Released(releaseList), std::vector<int>{2});
}

TEST(TextureSlot, ManyProducersLoseNoTextureAndReleaseNoneTwice) {
  constexpr int kProducers = 6;
  constexpr int kTexturesEach = 400;
  TextureReleaseList releaseList;
  TextureSlot slots[3];
  std::atomic<int> running{kProducers};

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kTexturesEach; ++i) {
        slots[(p + i) % 3].Replace(TaggedTexture(p * kTexturesEach + i, releaseList), releaseList);
      }
      --running;
    });
  }

  // The GUI thread: draws what the slots hold and releases at every frame start.
  std::vector<int> released;
  auto release = [&](std::uint32_t name) {
    for (const TextureSlot& slot : slots) {
      if (const Texture* held = slot.Peek()) {
        EXPECT_NE(held->GpuName(), name) << "deleted while still in a slot";
      }
    }
    released.push_back(static_cast<int>(name) - 1);
  };
  while (running.load() > 0) {
    releaseList.ReleaseAll(release);
    for (const TextureSlot& slot : slots) {
      if (const Texture* drawn = slot.Peek()) {
        EXPECT_GE(TagOf(*drawn), 0);
      }
    }
  }
  for (auto& producer : producers) producer.join();
  releaseList.ReleaseAll(release);
  for (TextureSlot& slot : slots) slot.Clear(releaseList);
  releaseList.ReleaseAll(release);

  std::sort(released.begin(), released.end());
  ASSERT_EQ(released.size(), static_cast<std::size_t>(kProducers * kTexturesEach));
  for (int id = 0; id < kProducers * kTexturesEach; ++id) ASSERT_EQ(released[static_cast<std::size_t>(id)], id);
}

class EngineTextures : public ::testing::Test {
 protected:
  PhotoEngine engine;
  std::vector<float> pixels = std::vector<float>(4 * 4 * 4, 0.5f);
};

TEST_F(EngineTextures, UploadWithoutAWindowDoesNothingAndReportsNothing) {
  engine.UploadTexture(pixels.data(), engine.processedTexture, 4, 4);
  EXPECT_TRUE(engine.processedTexture.Empty());
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 0u);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST_F(EngineTextures, SecondUploadQueuesTheFirst) {
  engine.textureUploadsEnabled = true;
  engine.UploadTexture(pixels.data(), engine.processedTexture, 4, 4);
  Texture* first = engine.processedTexture.Peek();
  ASSERT_NE(first, nullptr);
  engine.UploadTexture(pixels.data(), engine.processedTexture, 2, 8);
  ASSERT_NE(engine.processedTexture.Peek(), nullptr);
  EXPECT_EQ(engine.processedTexture.Peek()->Height(), 8);
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 1u);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST_F(EngineTextures, FailedUploadKeepsTheOldTextureAndReportsOnce) {
  engine.textureUploadsEnabled = true;
  engine.UploadTexture(pixels.data(), engine.unprocessedTexture, 4, 4);
  Texture* kept = engine.unprocessedTexture.Peek();
  engine.UploadTexture(pixels.data(), engine.unprocessedTexture, 0, 4);
  EXPECT_EQ(engine.unprocessedTexture.Peek(), kept);
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 0u);
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Load Texture Error");
  EXPECT_EQ(error.text, "Failed to create texture");
}

TEST_F(EngineTextures, PngIconsStayEightBit) {
  engine.textureUploadsEnabled = true;
  const std::vector<unsigned char> rgba{0, 51, 255, 255, 255, 0, 0, 102};  // two pixels
  std::vector<unsigned char> png;
  ASSERT_EQ(lodepng::encode(png, rgba, 2, 1, LCT_RGBA, 8), 0u);
  engine.CreateTextureFromPng(png.data(), png.size(), engine.iconTextures.slots[0]);
  const Texture* icon = engine.iconTextures.slots[0].Peek();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Width(), 2);
  EXPECT_EQ(icon->Height(), 1);
  ASSERT_TRUE(icon->EightBit());
  EXPECT_EQ(icon->Bytes()[1], 51);
  EXPECT_EQ(icon->Bytes()[7], 102);

  const std::vector<unsigned char> notPng{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  engine.CreateTextureFromPng(notPng.data(), notPng.size(), engine.iconTextures.slots[1]);
  EXPECT_TRUE(engine.iconTextures.slots[1].Empty());
  engine.LoadTextureResource(999999, engine.iconTextures.slots[1]);  // no such resource
  EXPECT_TRUE(engine.iconTextures.slots[1].Empty());
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST_F(EngineTextures, ReleaseTexturesEmptiesEverySlotAndTheList) {
  engine.textureUploadsEnabled = true;
  engine.UploadTexture(pixels.data(), engine.processedTexture, 4, 4);
  engine.UploadTexture(pixels.data(), engine.processedTexture, 4, 4);
  engine.UploadTexture(pixels.data(), engine.unprocessedTexture, 4, 4);
  engine.UploadTexture(pixels.data(), *engine.iconTextures.SlotFor(resources::kErrorIcon), 4, 4);
  engine.ReleaseTextures();
  EXPECT_TRUE(engine.processedTexture.Empty());
  EXPECT_TRUE(engine.unprocessedTexture.Empty());
  EXPECT_TRUE(engine.iconTextures.SlotFor(resources::kErrorIcon)->Empty());
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 0u);
  engine.ReleaseTextures();  // nothing left: nothing happens
  EXPECT_EQ(engine.iconTextures.SlotFor(999), nullptr);
}

}  // namespace
}  // namespace tarsel
