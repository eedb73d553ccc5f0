// A batch run with the program's own inference library, models and save
// steps: every photo is retouched and written, the way the window runs it.
// (Not among the ThreadSanitizer tests: the library's OpenCV worker pool is
// not built for it.)
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/photo_creator.h"
#include "test_support/speckled_skin.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 160, kHeight = 120;

// The green level of the speck centred at (10, 10) in a saved photo.
int SpeckGreen(const fs::path& path) {
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  FIBITMAP* bitmap = FreeImage_Load(format, path.c_str(), 0);
  if (bitmap == nullptr) return -1;
  FIBITMAP* rgb = FreeImage_ConvertTo24Bits(bitmap);
  const int height = static_cast<int>(FreeImage_GetHeight(rgb));
  const int green = FreeImage_GetScanLine(rgb, height - 1 - 10)[10 * 3 + FI_RGBA_GREEN];
  FreeImage_Unload(rgb);
  FreeImage_Unload(bitmap);
  return green;
}

// The tool engine with the program's own inference library and models.
class BatchEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Init(3));
    ASSERT_TRUE(engine.LoadInferenceLibraries(nullptr, nullptr, 3)) << engine.errorQueue.Peek().text;
    ASSERT_TRUE(engine.LoadModels(3, false)) << engine.errorQueue.Peek().text;
    engine.SetEffectStrength(1.0f);
  }

  // Lists speckled photos of the given sizes and waits for their thumbnails.
  void ListPhotos(const std::vector<std::tuple<const char*, FREE_IMAGE_FORMAT, int, int>>& photos) {
    for (const auto& [name, format, width, height] : photos) {
      test::WriteSpeckledSkin(folder / name, width, height, format);
      engine.AddBatchFile(folder / name);
    }
    engine.StartBatchPreviewThread();
    engine.batchQueue.previewThread.join();
    ASSERT_EQ(engine.batchQueue.state, BatchState::kListed);
  }

  // Starts the batch and plays the GUI thread until it ends: one save step
  // every third frame while a save is pending.
  void RunBatch() {
    ASSERT_TRUE(engine.StartBatchThread());
    for (int frame = 0; engine.batchQueue.state == BatchState::kRunning; ++frame) {
      if (engine.saveSession.request.confirmed && frame % 3 == 0) engine.SaveImage(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.batchQueue.batchThread.join();
  }

  std::vector<int> EntryStates() const {
    std::vector<int> states;
    for (const auto& entry : engine.batchQueue.Snapshot()) states.push_back(entry->state);
    return states;
  }

  test::ScratchFolder folder{"batch-end-to-end"};
  PhotoCreator engine{true};
};

TEST_F(BatchEndToEnd, EveryPhotoIsRetouchedAndSavedBesideTheOthers) {
  ListPhotos({{"a.png", FIF_PNG, kWidth, kHeight}, {"b.tif", FIF_TIFF, kWidth, kHeight},
              {"c.bmp", FIF_BMP, kWidth, kHeight}});
  RunBatch();

  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntrySaved, kEntrySaved}));
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().text, "Batch processing complete!");
  EXPECT_EQ(toasts.back().kind, kToastSuccess);

  for (const char* name : {"a.png", "b.tif", "c.bmp"}) {
    const fs::path result = folder / "Retouched" / name;
    ASSERT_TRUE(fs::exists(result)) << result;
    EXPECT_EQ(SpeckGreen(folder / name), 255);
    EXPECT_LT(SpeckGreen(result), 240) << result;  // the speck was retouched
  }
}

// A photo of 4 × 4 pixels is never sent to the network: nothing of it may be
// saved, the user learns why, and the run goes on with the next photo.
TEST_F(BatchEndToEnd, APhotoTooSmallToRetouchIsNotSavedAndTheRunGoesOn) {
  ListPhotos({{"a.png", FIF_PNG, kWidth, kHeight}, {"tiny.png", FIF_PNG, 4, 4}, {"c.png", FIF_PNG, kWidth, kHeight}});
  RunBatch();

  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntryNotSaved, kEntrySaved}));
  EXPECT_FALSE(fs::exists(folder / "Retouched" / "tiny.png"));
  EXPECT_LT(SpeckGreen(folder / "Retouched" / "c.png"), 240);
  const auto told = engine.errorQueue.Take();
  EXPECT_EQ(told.title, "Load Image Error");
  EXPECT_EQ(told.text, "The photo tiny.png is too small to retouch (4 × 4 pixels or less)");
  EXPECT_EQ(engine.toasts.Snapshot().back().text, "Batch processing complete!");
}

// A photo listed from the batch's own output folder would have its result
// written over itself: it is refused, left as it was, and stays not saved.
TEST_F(BatchEndToEnd, APhotoWhoseResultIsItselfIsNotWrittenOver) {
  fs::create_directories(folder / "Retouched");
  ListPhotos({{"a.png", FIF_PNG, kWidth, kHeight}, {"Retouched/b.png", FIF_PNG, kWidth, kHeight}});
  const fs::path own = folder / "Retouched" / "b.png";
  const std::string original = test::ReadFile(own);
  RunBatch();

  EXPECT_EQ(engine.batchQueue.state, BatchState::kInterrupted);
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntryNotSaved}));
  EXPECT_EQ(test::ReadFile(own), original);
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Saving Image Error");
  EXPECT_EQ(error.text, "The output " + own.string() + " is the photo itself: it is not written over");

  RunBatch();  // a resume does not try it again
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(test::ReadFile(own), original);
}

}  // namespace
}  // namespace tarsel
