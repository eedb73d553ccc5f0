// A batch run with the program's own inference library, models and save
// steps: every photo is retouched and written, the way the window runs it.
// (Not among the ThreadSanitizer tests: the library's OpenCV worker pool is
// not built for it.)
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <chrono>
#include <thread>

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

TEST(BatchEndToEnd, EveryPhotoIsRetouchedAndSavedBesideTheOthers) {
  test::ScratchFolder folder("batch-end-to-end");
  const std::pair<const char*, FREE_IMAGE_FORMAT> photos[] = {
      {"a.png", FIF_PNG}, {"b.tif", FIF_TIFF}, {"c.bmp", FIF_BMP}};
  PhotoCreator engine(true);
  ASSERT_TRUE(engine.Init(3));
  ASSERT_TRUE(engine.LoadInferenceLibraries(nullptr, nullptr, 3)) << engine.PeekPendingError().text;
  ASSERT_TRUE(engine.LoadModels(3, false)) << engine.PeekPendingError().text;
  engine.SetEffectStrength(1.0f);
  for (const auto& [name, format] : photos) {
    test::WriteSpeckledSkin(folder / name, kWidth, kHeight, format);
    engine.AddBatchFile(folder / name);
  }
  engine.StartBatchPreviewThread();
  engine.batchQueue.previewThread.join();
  ASSERT_EQ(engine.batchQueue.state, kBatchListed);

  ASSERT_TRUE(engine.StartBatchThread());
  // The GUI thread: one save step every third frame while a save is pending.
  for (int frame = 0; engine.batchQueue.state == kBatchRunning; ++frame) {
    if (engine.saveRequest.confirmed && frame % 3 == 0) engine.SaveImage(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  engine.batchQueue.batchThread.join();

  EXPECT_FALSE(engine.errorPending) << engine.PeekPendingError().text;
  EXPECT_EQ(engine.batchQueue.state, kBatchComplete);
  for (const auto& entry : engine.batchQueue.Snapshot()) EXPECT_EQ(entry->state, kEntrySaved) << entry->fileName;
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().text, "Batch processing complete!");
  EXPECT_EQ(toasts.back().kind, kToastSuccess);

  for (const auto& [name, format] : photos) {
    const fs::path result = folder / "Retouched" / name;
    ASSERT_TRUE(fs::exists(result)) << result;
    EXPECT_EQ(SpeckGreen(folder / name), 255);
    EXPECT_LT(SpeckGreen(result), 240) << result;  // the speck was retouched
  }
}

}  // namespace
}  // namespace tarsel
