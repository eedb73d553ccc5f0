// A batch run from the window, with real photos and results in a scratch
// folder: " Start ", the question when results would be replaced, a portrait
// scale changed during the run, " Start over " against " Resume ", and a
// batch thread that cannot be started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "test_support/gate.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"
#include "ui/screen_state.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

// Holds the batch thread before it loads `heldLoad` until the test opens
// the gate; that photo then leaves the engine busy, as the tool's own
// loading does until its update step.
class HeldLoadEngine : public test::WindowTestEngine {
 public:
  bool LoadImageFile(const fs::path& path) override {
    const bool held = !heldLoad.empty() && path == heldLoad && std::this_thread::get_id() != guiThread_;
    if (held) loadGate.ArriveAndWait();
    const bool loaded = WindowTestEngine::LoadImageFile(path);
    if (held) processingRunning = true;
    return loaded;
  }
  fs::path heldLoad;
  test::Gate loadGate;

 private:
  const std::thread::id guiThread_ = std::this_thread::get_id();
};

class BatchFromWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.jpg", "b.png", "c.jpg"}) {
      const fs::path path = folder / name;
      test::WriteTestPhoto(path, test::TestPhoto(fs::path(name).extension() == ".png" ? FIF_PNG : FIF_JPEG,
                                                 test::PhotoLayout::kRgb, 64, 32));
      photos.push_back(path);
    }
    engine.RefreshView();  // the window's bands, as at the window's start
  }
  void TearDown() override { engine.batchQueue.Clear(); }

  // Lists the photos, waits for their thumbnails and opens the first from
  // its card: the batch controls with " Start " are then on screen.
  void ListAndOpenTheFirst() {
    ASSERT_TRUE(engine.OpenFileList(photos));
    engine.batchQueue.previewThread.join();
    test::DrawAsFrameLoop(ui);
    ASSERT_EQ(engine.CurrentBatchState(), BatchState::kListed);
    ui.ClickAt(ui.ItemRect("##image_rounded0")->GetCenter());
    ASSERT_EQ(engine.currentPath.Get(), photos[0]);
    ui.Frame();
  }
  bool RunEnded() const {
    const BatchState state = engine.CurrentBatchState();
    return state != BatchState::kRunning && !engine.saveSession.request.confirmed;
  }
  std::vector<int> EntryStates() const {
    std::vector<int> states;
    for (const auto& entry : engine.batchQueue.Snapshot()) states.push_back(entry->state);
    return states;
  }
  fs::path Result(const std::string& name) const { return folder / "Retouched" / name; }

  test::ScratchFolder folder{"batch-window"};
  std::vector<fs::path> photos;
  HeldLoadEngine engine;
  test::ScreenHarness ui{engine};
};

TEST_F(BatchFromWindow, StartSavesEveryPhotoAndSaysSo) {
  ListAndOpenTheFirst();
  ASSERT_TRUE(ui.Click(" Start "));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return RunEnded(); }));
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kComplete);
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntrySaved, kEntrySaved}));
  for (const char* name : {"a.jpg", "b.png", "c.jpg"}) EXPECT_EQ(test::ReadSavedPhoto(Result(name)).width, 64) << name;
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().text, "Batch processing complete!");
  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;

  // The cards show the outcome, and the complete batch offers only " Clear List ".
  ui.Frames(2);
  EXPECT_TRUE(ui.FindItem(" Clear List "));
  EXPECT_FALSE(ui.FindItem(" Start "));
  EXPECT_FALSE(ui.FindItem(" Resume ##batching"));
}

// The card clicked before the run marks no photo once the run is over: the
// editor is empty then.
TEST_F(BatchFromWindow, AfterTheRunNoCardStaysSelected) {
  ListAndOpenTheFirst();
  ASSERT_TRUE(engine.batchQueue.EntryAt(0)->selected);
  ASSERT_TRUE(ui.Click(" Start "));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return RunEnded(); }));
  ui.Frames(2);
  ASSERT_FALSE(engine.HasImage());
  for (const auto& entry : engine.batchQueue.Snapshot()) EXPECT_FALSE(entry->selected) << entry->fileName;
}

TEST_F(BatchFromWindow, ResultsThatExistAreReplacedOnlyAfterTheFolderWasNamed) {
  fs::create_directories(folder / "Retouched");
  test::WriteFile(Result("b.png"), "an older result");
  ListAndOpenTheFirst();
  ASSERT_TRUE(ui.Click(" Start "));
  ui.Frames(3);
  ASSERT_TRUE(test::PopupOpen("Save confirmation"));
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kListed);  // nothing started yet
  EXPECT_EQ(engine.saveSession.request.proposedPath, folder / "Retouched");

  ASSERT_TRUE(ui.Click("Cancel", "Save confirmation"));
  ui.Frames(3);
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kListed);
  EXPECT_EQ(test::ReadFile(Result("b.png")), "an older result");

  ASSERT_TRUE(ui.Click(" Start "));
  ui.Frames(3);
  ASSERT_TRUE(ui.Click("Ok", "Save confirmation"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return RunEnded(); }));
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kComplete);
  EXPECT_EQ(test::ReadSavedPhoto(Result("b.png")).format, FIF_PNG);
}

// The portrait scale changed while the batch runs: the run stops where it
// is, the dialog asks, "Cancel the change" goes back to the batch's scale,
// " Resume " goes on with the waiting photos and " Start over " starts from
// the first, asking before it replaces the results.
TEST_F(BatchFromWindow, AScaleChangeDuringTheRunInterruptsItAndTheDialogDecides) {
  engine.SetPortraitScaleMode(1);
  std::promise<void> secondReached, release;
  std::atomic<bool> gated{false};
  engine.onUpdate = [&](const fs::path& photo) {
    if (photo == photos[1] && !gated.exchange(true)) {
      secondReached.set_value();
      release.get_future().wait();
    }
  };
  ListAndOpenTheFirst();
  ASSERT_TRUE(ui.Click(" Start "));
  ASSERT_EQ(secondReached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ui.Frames(3);  // the progress dialog is up

  // The user picks the full-length scale in the progress dialog.
  Screens(engine).previousPortraitScaleOverride = 1;
  engine.SetPortraitScaleMode(3);
  engine.scaleChange = true;
  ui.Frames(3);
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kInterrupted);
  EXPECT_TRUE(test::PopupOpen("Resolution Was Changed"));
  EXPECT_EQ(Screens(engine).portraitScaleBeforeChange, 1);  // what "Cancel the change" would bring back
  release.set_value();
  engine.batchQueue.batchThread.join();  // it ends at its next look at the batch state
  ui.Frames(3);
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntryWaiting, kEntryWaiting}));
  EXPECT_EQ(engine.StatusText(), "Resolution was changed");

  // " Resume ": only the waiting photos; the first result is not asked about.
  ASSERT_TRUE(ui.Click(" Resume ", "Resolution Was Changed"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return RunEnded() && engine.CurrentBatchState() == BatchState::kComplete; }));
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntrySaved, kEntrySaved}));
  EXPECT_EQ(engine.portraitScaleOverride, 3);
}

// The scale changed while the batch thread is still loading its photo: the
// thread finishes that entry after the dialog came up (the loaded photo
// makes the engine busy again), and the dialog stays until the user answers.
TEST_F(BatchFromWindow, TheScaleDialogStaysUpWhileTheRunFinishesItsPhoto) {
  engine.SetPortraitScaleMode(1);
  engine.heldLoad = photos[1];
  test::Gate updateGate;
  engine.onUpdate = [&](const fs::path& photo) {
    if (photo == photos[1]) updateGate.ArriveAndWait();
  };
  ListAndOpenTheFirst();
  ASSERT_TRUE(ui.Click(" Start "));
  ASSERT_TRUE(engine.loadGate.WaitForArrivals(1));
  ui.Frames(3);
  ASSERT_TRUE(test::ProgressDialogOpen());

  Screens(engine).previousPortraitScaleOverride = 1;
  engine.SetPortraitScaleMode(3);
  engine.scaleChange = true;
  ui.Frames(3);
  ASSERT_TRUE(test::PopupOpen("Resolution Was Changed"));

  // The photo loads: the engine is busy again while the thread ends the entry.
  engine.loadGate.Open();
  ASSERT_TRUE(updateGate.WaitForArrivals(1));
  ASSERT_TRUE(engine.IsBusy());
  ui.Frames(3);
  EXPECT_TRUE(test::PopupOpen("Resolution Was Changed"));
  EXPECT_FALSE(test::ProgressDialogOpen());
  // A new run cannot begin before this one has ended: the window would wait
  // for it. The buttons that start one do nothing meanwhile.
  // A click that waited would have joined the thread, which stays at the
  // gate until it is opened below.
  for (const char* start : {" Resume ", " Start over "}) {
    ASSERT_TRUE(ui.Click(start, "Resolution Was Changed"));
    EXPECT_TRUE(engine.batchQueue.batchThreadActive) << start;
    EXPECT_TRUE(test::PopupOpen("Resolution Was Changed")) << start;
    EXPECT_EQ(engine.CurrentBatchState(), BatchState::kInterrupted) << start;
  }

  updateGate.Open();
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.batchQueue.batchThreadActive; }));
  ui.Frames(3);
  EXPECT_TRUE(test::PopupOpen("Resolution Was Changed"));
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kInterrupted);
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntryWaiting, kEntryWaiting}));

  ASSERT_TRUE(ui.Click(" Resume ", "Resolution Was Changed"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return RunEnded() && engine.CurrentBatchState() == BatchState::kComplete; }));
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntrySaved, kEntrySaved}));
}

TEST_F(BatchFromWindow, StartOverProcessesEveryPhotoAgainAndCancelTheChangeRestoresTheScale) {
  engine.SetPortraitScaleMode(2);
  ListAndOpenTheFirst();
  ASSERT_TRUE(ui.Click(" Start "));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return RunEnded(); }));
  ASSERT_EQ(engine.CurrentBatchState(), BatchState::kComplete);
  const auto firstWrite = fs::last_write_time(Result("a.jpg"));

  // The dialog as the interrupted run leaves it.
  engine.batchQueue.state = BatchState::kInterrupted;
  engine.batchQueue.EntryAt(2)->state = kEntryWaiting;
  engine.resolutionChangedRequest = true;
  ui.Frames(3);
  ASSERT_TRUE(ui.Click(" Start over ", "Resolution Was Changed"));
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntryWaiting, kEntryWaiting, kEntryWaiting}));
  ui.Frames(3);
  ASSERT_TRUE(test::PopupOpen("Save confirmation"));  // the results are there
  ASSERT_TRUE(ui.Click("Ok", "Save confirmation"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return RunEnded() && engine.CurrentBatchState() == BatchState::kComplete; }));
  EXPECT_EQ(EntryStates(), (std::vector<int>{kEntrySaved, kEntrySaved, kEntrySaved}));
  EXPECT_GE(fs::last_write_time(Result("a.jpg")), firstWrite);

  // "Cancel the change": back to the scale the batch ran with, and stopped.
  Screens(engine).portraitScaleBeforeChange = 2;
  engine.SetPortraitScaleMode(0);
  engine.batchQueue.state = BatchState::kInterrupted;
  engine.resolutionChangedRequest = true;
  ui.Frames(3);
  ASSERT_TRUE(ui.Click("Cancel the change", "Resolution Was Changed"));
  EXPECT_EQ(engine.portraitScaleOverride, 2);
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kCancelled);
  EXPECT_FALSE(test::PopupOpen("Resolution Was Changed"));
}

// No thread to be had: told, and the batch stays listed as it was.
TEST(BatchStartFailure, AThreadThatCannotStartIsReportedAndTheBatchStaysListed) {
  struct NoThreads : test::WindowTestEngine {
    bool StartBatchThread() override {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    }
  } engine;
  test::ScratchFolder folder("batch-no-thread");
  test::WriteTestPhoto(folder / "a.jpg", test::TestPhoto());
  engine.AddBatchFile(folder / "a.jpg");
  engine.batchQueue.state = BatchState::kListed;
  engine.OnStartBatch();
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kListed);
  EXPECT_EQ(engine.batchQueue.Size(), 1u);
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Process Image Error");
  EXPECT_EQ(error.text.rfind("The batch could not be started: ", 0), 0u) << error.text;
  EXPECT_TRUE(fs::is_directory(folder / "Retouched"));  // the folder was made first
}

TEST(BatchStartFailure, AnOutputFolderThatCannotBeMadeStartsNothing) {
  test::WindowTestEngine engine;
  test::ScratchFolder folder("batch-no-folder");
  test::WriteTestPhoto(folder / "a.jpg", test::TestPhoto());
  test::WriteFile(folder / "blocked", "a file where the folder would go");
  engine.AddBatchFile(folder / "a.jpg");
  engine.batchQueue.SetOutputFolder(folder / "blocked" / "Retouched");
  engine.batchQueue.state = BatchState::kListed;
  engine.OnStartBatch();
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kListed);
  EXPECT_FALSE(engine.batchQueue.batchThread.joinable());
  EXPECT_EQ(engine.errorQueue.Take().title, "Saving Image Error");
}

}  // namespace
}  // namespace tarsel
