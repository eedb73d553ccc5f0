// A photo dropped while the one in the editor is being processed is opened as
// when the window is idle: the open stops the processing under way. Drops in
// quick succession each open their photo. A photo that cannot be opened now
// (a dialog waits for an answer) is not dropped in silence: a toast says why.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/dropped_files.h"
#include "engine/guarded_value.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

class DropsWhileProcessing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The processing of each photo runs until it is cancelled, as a long
    // prediction would.
    engine.onUpdate = [this](const fs::path& photo) {
      engine.processingRunning = true;
      processing.Set(photo);
      while (!engine.predictor.cancelRequested.load()) std::this_thread::yield();
      processing.Set(fs::path());
      ++cancelled;
    };
    ASSERT_TRUE(engine.LoadImageFile(Photo("first.png")));
    engine.RefreshView();
    test::DrawAsFrameLoop(ui);
  }
  void TearDown() override { engine.StopProcessingThread(true); }

  fs::path Photo(const std::string& name) {
    const fs::path path = folder / name;
    test::WriteTestPhoto(path, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 48, 32));
    return path;
  }
  // Frames until `photo` is being processed under the progress dialog.
  bool ProcessedUnderProgress(const fs::path& photo) {
    return test::FramesUntil(ui, [&] { return processing.Get() == photo && test::ProgressDialogOpen(); });
  }

  test::ScratchFolder folder{"drops-while-processing"};
  test::EditorWindowEngine engine;
  test::ScreenHarness ui{engine};
  GuardedValue<fs::path> processing;
  std::atomic<int> cancelled{0};
};

TEST_F(DropsWhileProcessing, ADropOpensItsPhotoAndStopsTheProcessing) {
  ASSERT_TRUE(ProcessedUnderProgress(folder / "first.png"));
  const fs::path second = Photo("second.png");
  OnDropFiles(engine, {second});
  EXPECT_EQ(engine.currentPath.Get(), second);
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(ProcessedUnderProgress(second));
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
}

TEST_F(DropsWhileProcessing, QuickSuccessiveDropsEachOpenTheirPhoto) {
  const fs::path second = Photo("second.png"), third = Photo("third.png");
  ui.Frame();
  OnDropFiles(engine, {second});
  ui.Frame();
  OnDropFiles(engine, {third});
  EXPECT_EQ(engine.currentPath.Get(), third);
  EXPECT_TRUE(ProcessedUnderProgress(third));
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
}

// A dialog that waits for its answer is about the photo under it: the drop
// waits, and says so.
TEST_F(DropsWhileProcessing, ADropOnADialogThatWaitsForAnAnswerIsToldNotOpened) {
  ASSERT_TRUE(ProcessedUnderProgress(folder / "first.png"));
  engine.saveSession.AskToReplace(folder / "first_retouched.png");
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return ui.FindItem("Ok", "Save confirmation").has_value(); }));
  OnDropFiles(engine, {Photo("second.png")});
  EXPECT_EQ(engine.currentPath.Get(), folder / "first.png");
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, kToastWarning);
  EXPECT_EQ(toasts[0].text, "second.png was not opened: please answer the dialog first");
}

}  // namespace
}  // namespace tarsel
