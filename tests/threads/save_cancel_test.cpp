// A save cancelled from another thread (a stop, an interrupted batch) while
// the GUI thread performs its steps: the two never interleave, the request
// ends in a consistent state and no half-written file is left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "test_support/photo_copy_engine.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

TEST(SaveCancel, ACancelFromAnotherThreadNeverMeetsAStepHalfway) {
  test::ScratchFolder folder("cancel");
  test::WriteTestPhoto(folder / "photo.png", test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 256, 128));
  test::PhotoCopyEngine engine;
  ASSERT_TRUE(engine.LoadImageFile(folder / "photo.png"));

  std::atomic<bool> done{false};
  std::thread canceller([&] {
    while (!done) {
      engine.saveSession.Cancel();
      std::this_thread::yield();
    }
  });
  int written = 0;
  for (int round = 0; round < 200; ++round) {
    const fs::path target = folder / ("out" + std::to_string(round) + ".png");
    engine.SaveOutputFile(target, false, false, false, nullptr);
    for (int call = 0; call < 8 && engine.saveSession.request.confirmed; ++call) engine.SaveImage(false);
    if (engine.lastSaveSucceeded && !engine.saveSession.request.confirmed) {
      EXPECT_EQ(test::ReadSavedPhoto(target).width, 256) << round;
      ++written;
    }
  }
  done = true;
  canceller.join();
  EXPECT_EQ(engine.saveSession.request.step, kSaveNone);
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_EQ(engine.imageHandler.outputBitmap, nullptr);
  engine.errorQueue.Take();  // cancelled saves report nothing; the test does not depend on it
  // Only complete files exist: every file there reads back whole.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    if (entry.path().filename() == "photo.png") continue;
    EXPECT_EQ(entry.path().filename().string()[0], 'o') << entry.path();  // no temporary file is left
    EXPECT_EQ(test::ReadSavedPhoto(entry.path()).width, 256) << entry.path();
    ++files;
  }
  EXPECT_GE(files, written);
}

}  // namespace
}  // namespace tarsel
