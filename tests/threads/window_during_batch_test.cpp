// The window drawn frame by frame while the processing worker and then the
// batch thread work on the photos, with the tool's own update step over a
// stand-in network: what the frames read (the host's progress callback, the
// measured portrait scale, the photo's size behind the tile count) must not
// be written by those threads without a lock. Built with ThreadSanitizer
// (label "threads"), any such race fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/photo_creator.h"
#include "test_support/fake_corvane_table.h"
#include "test_support/gate.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using test::FakeCorvane;

class StandInNetworkEngine : public PhotoCreator {
 public:
  StandInNetworkEngine() : PhotoCreator(true) {
    FakeCorvane::Reset();
    libraries.push_back(test::MakeFakeLibrary("main"));
    libraries.push_back(test::MakeFakeLibrary("regression"));
    predictor.modelLoadState = 0;  // as once the main model is loaded
    FakeCorvane::Script().progressCalls = {0.0f, 50.0f, 100.0f};
  }
  ~StandInNetworkEngine() override {
    batchQueue.Clear();
    StopProcessingThread(false);
  }
};

std::vector<int> EntryStates(const PhotoEngine& engine) {
  std::vector<int> states;
  for (const auto& entry : engine.batchQueue.Snapshot()) states.push_back(entry->state);
  return states;
}

// What the run told the user, for a failure's message: a stop that is not
// an error still leaves its toast.
std::string ToastTexts(const PhotoEngine& engine) {
  std::string texts;
  for (const auto& toast : engine.toasts.Snapshot()) texts += " [" + toast.title + ": " + toast.text + "]";
  return texts;
}

TEST(WindowDuringBatchThreads, FramesAreDrawnWhileTheWorkerAndTheBatchRun) {
  test::ScratchFolder folder("window-during-batch");
  std::vector<fs::path> photos;
  for (int i = 0; i < 6; ++i) {
    photos.push_back(folder / ("photo" + std::to_string(i) + ".png"));
    test::WriteTestPhoto(photos.back(), test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 64 + 8 * i, 48));
  }
  StandInNetworkEngine engine;
  // Each prediction lasts a few frames; the one of the batch's third photo
  // waits until the user has changed the scale.
  test::Gate thirdPhoto;
  std::atomic<bool> held{false};
  FakeCorvane::Script().duringPrediction = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (FakeCorvane::Script().lastInput.width == 64 + 8 * 3 && !held.exchange(true)) thirdPhoto.ArriveAndWait();
  };
  test::ScreenHarness ui(engine);
  engine.RefreshView();  // the window's bands, as at the window's start
  test::DrawAsFrameLoop(ui);

  // The photo in the editor: the frames start the worker over it.
  engine.OpenImage(photos[0]);
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return engine.busyCounter > 0 || engine.predictor.resultValid; }));

  // The others as a batch, started while the worker may still run.
  ASSERT_TRUE(engine.OpenFileList({photos.begin() + 1, photos.end()}));
  engine.batchQueue.previewThread.join();
  ASSERT_TRUE(engine.batchControl.StartOrReport());

  // Half-way, the user picks another portrait scale in the progress dialog:
  // the run stops, and a resume goes on with the waiting photos.
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return held && ui.FindItem("##face3", "Progress###progress"); }));
  ASSERT_TRUE(ui.Click("##face3", "Progress###progress"));
  // The main window stops the run in the frame after the click. Until then
  // the third photo stays held, or a test thread held up by a busy machine
  // would find the whole batch done before the change came.
  ui.Frame();
  ASSERT_EQ(engine.CurrentBatchState(), BatchState::kInterrupted);
  thirdPhoto.Open();
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.batchQueue.batchThreadActive; }));
  ASSERT_EQ(engine.CurrentBatchState(), BatchState::kInterrupted);
  engine.OnStartBatch();  // what " Resume " does
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.batchQueue.batchThreadActive; }));
  engine.batchQueue.batchThread.join();  // its last toast is in before the harness goes
  ASSERT_EQ(engine.CurrentBatchState(), BatchState::kComplete) << ToastTexts(engine);

  EXPECT_EQ(EntryStates(engine), std::vector<int>(5, kEntrySaved)) << ToastTexts(engine);
  for (std::size_t i = 1; i < photos.size(); ++i) {
    EXPECT_TRUE(fs::exists(folder / "Retouched" / photos[i].filename())) << photos[i];
  }
  EXPECT_EQ(engine.portraitScaleOverride, 3);
  EXPECT_EQ(ui.StackFailures(), 0);
  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
}

}  // namespace
}  // namespace tarsel
