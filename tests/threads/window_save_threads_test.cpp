// The window's saves never hold up its frames: the steps of a save from the
// window run off the GUI thread under a progress dialog that stays up for
// the whole save, and a Cancel while the batch thread is inside a save step
// (an encoder may take seconds) is answered at once, the rest of the stop
// following when the step is done.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support/gate.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

// A save's output request held at a gate, on whatever thread performs the
// step. Like the tool's, it runs the update step, which lowers the running
// flag.
class HeldSaveEngine : public test::WindowTestEngine {
 public:
  bool GetOutputImage(SharedImage& output, HostProgressCallback progressCallback) override {
    stepThread = std::this_thread::get_id();
    processingRunning = false;
    held = true;
    gate.ArriveAndWait();
    held = false;
    return WindowTestEngine::GetOutputImage(output, std::move(progressCallback));
  }

  // With `holdAfterWrite`, the thread that wrote the file waits at
  // `writtenGate` before it looks at the batch again.
  void SaveImage(bool printToConsole) override {
    const int step = saveSession.request.step;
    WindowTestEngine::SaveImage(printToConsole);
    if (holdAfterWrite && step == kSaveReadyToFinish) writtenGate.ArriveAndWait();
  }

  test::Gate gate;
  std::atomic<bool> held{false};
  std::thread::id stepThread;
  std::atomic<bool> holdAfterWrite{false};
  test::Gate writtenGate;
};

class WindowSaveThreads : public ::testing::Test {
 protected:
  void SetUp() override { engine.RefreshView(); }
  void TearDown() override {
    engine.gate.Open();
    engine.writtenGate.Open();
    engine.saveSession.WaitForStep();
    engine.batchQueue.Clear();
  }
  fs::path Photo(const std::string& name) {
    const fs::path path = folder / name;
    test::WriteTestPhoto(path, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 64, 32));
    return path;
  }

  test::ScratchFolder folder{"window-save-threads"};
  HeldSaveEngine engine;
  test::ScreenHarness ui{engine};
};

TEST_F(WindowSaveThreads, TheStepsRunOffTheGuiThreadUnderTheProgressDialog) {
  const fs::path photo = Photo("portrait.png");
  ASSERT_TRUE(engine.LoadImageFile(photo));
  engine.RefreshView();
  engine.processingRunning = false;  // as the worker leaves it after its pass
  test::DrawAsFrameLoop(ui);
  ASSERT_TRUE(ui.Click("Save"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return engine.held.load(); }));
  EXPECT_NE(engine.stepThread, std::this_thread::get_id());
  // The window draws on while the step is held, with the dialog up.
  ui.Frames(5);
  EXPECT_TRUE(engine.held);
  EXPECT_TRUE(test::ProgressDialogOpen());

  engine.gate.Open();
  bool dialogThroughout = true;
  ASSERT_TRUE(test::FramesUntil(ui, [&] {
    dialogThroughout = dialogThroughout && (test::ProgressDialogOpen() || !engine.saveSession.request.confirmed);
    return !engine.saveSession.request.confirmed;
  }));
  EXPECT_TRUE(dialogThroughout);
  EXPECT_TRUE(engine.lastSaveSucceeded);
  EXPECT_EQ(test::ReadSavedPhoto(folder / "portrait_retouched.png").width, 64);
  ui.Frames(2);
  EXPECT_FALSE(test::ProgressDialogOpen());
  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
}

// "Cancel" in the save's progress dialog cancels the save: nothing is left
// under the name (a file that was there stays as it was), and the photo
// stays open with its mask and strength.
TEST_F(WindowSaveThreads, CancelEndsTheSaveAndKeepsThePhoto) {
  const fs::path photo = Photo("portrait.png"), result = folder / "portrait_retouched.png";
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    if (replacing) test::WriteFile(result, "an older result");
    ASSERT_TRUE(engine.LoadImageFile(photo));
    engine.RefreshView();
    engine.processingRunning = false;
    // The mask as the brush left it (this engine keeps no work images of
    // its own).
    engine.mask.assign(64 * 32, 77);
    engine.maskWork.NoteEdit();
    engine.SetEffectStrength(0.4f);
    engine.gate.Close();
    test::DrawAsFrameLoop(ui);
    ASSERT_TRUE(ui.Click("Save"));
    if (replacing) {
      ASSERT_TRUE(test::FramesUntil(ui, [&] { return ui.FindItem("Ok", "Save confirmation").has_value(); }));
      ASSERT_TRUE(ui.Click("Ok", "Save confirmation"));
    }
    ASSERT_TRUE(test::FramesUntil(ui, [&] { return engine.held.load(); }));  // the save's first step
    ASSERT_TRUE(test::FramesUntil(ui, [&] { return ui.FindItem("Cancel", "Progress###progress").has_value(); }));

    ASSERT_TRUE(ui.Click("Cancel", "Progress###progress"));
    engine.gate.Open();
    ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.saveSession.UnderWay() && !test::ProgressDialogOpen(); }));

    EXPECT_FALSE(engine.lastSaveSucceeded);
    if (replacing) {
      EXPECT_EQ(test::ReadFile(result), "an older result");
    } else {
      EXPECT_FALSE(fs::exists(result));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), replacing ? 2 : 1);  // no temporary file
    EXPECT_EQ(engine.currentPath.Get(), photo);
    EXPECT_TRUE(engine.HasImage());
    ASSERT_FALSE(engine.mask.empty());
    EXPECT_EQ(engine.mask[0], 77);
    EXPECT_FLOAT_EQ(engine.effectStrength, 0.4f);
    EXPECT_TRUE(engine.maskWork.Unsaved());  // the work is still the user's to save
    EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
    EXPECT_TRUE(engine.toasts.Snapshot().empty());
  }
}

// A Cancel that reaches the save only once its file is complete does not
// pretend otherwise: the user is told the photo was saved.
TEST_F(WindowSaveThreads, ACancelTooLateSaysTheFileWasSaved) {
  const fs::path photo = Photo("portrait.png"), result = folder / "portrait_retouched.png";
  ASSERT_TRUE(engine.LoadImageFile(photo));
  engine.RefreshView();
  engine.processingRunning = false;
  engine.gate.Open();
  test::DrawAsFrameLoop(ui);
  ASSERT_TRUE(ui.Click("Save"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.saveSession.UnderWay(); }));
  // Pressed in the last frame that still showed the save under way.
  engine.saveCancelRequested = true;
  ui.Frame();
  EXPECT_EQ(test::ReadSavedPhoto(result).width, 64);
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, kToastSuccess);
  EXPECT_EQ(toasts[0].text, "portrait_retouched.png was saved: the file was complete before the save could be cancelled");
  EXPECT_EQ(engine.currentPath.Get(), photo);
  EXPECT_TRUE(engine.HasImage());
}

// Closing the window while a save is under way finishes the save first, its
// progress on screen: the window closes once the file is complete.
TEST_F(WindowSaveThreads, CloseWaitsForTheSaveUnderWay) {
  const fs::path photo = Photo("portrait.png"), result = folder / "portrait_retouched.png";
  ASSERT_TRUE(engine.LoadImageFile(photo));
  engine.RefreshView();
  engine.processingRunning = false;
  test::DrawAsFrameLoop(ui);
  ASSERT_TRUE(ui.Click("Save"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return engine.held.load(); }));
  engine.windowClose.Request();
  EXPECT_FALSE(engine.windowClose.Due());
  ui.Frames(4);
  EXPECT_FALSE(engine.windowClose.Due());
  EXPECT_TRUE(test::ProgressDialogOpen());
  EXPECT_FALSE(fs::exists(result));

  engine.gate.Open();
  bool closedEarly = false;
  ASSERT_TRUE(test::FramesUntil(ui, [&] {
    const bool due = engine.windowClose.Due();
    closedEarly = closedEarly || (due && engine.saveSession.UnderWay());
    return due;
  }));
  EXPECT_FALSE(closedEarly);
  EXPECT_TRUE(engine.lastSaveSucceeded);
  EXPECT_EQ(test::ReadSavedPhoto(result).width, 64);
}

TEST_F(WindowSaveThreads, CancelDuringABatchSaveStepAnswersAtOnceAndFinishesAfterTheStep) {
  const std::vector<fs::path> photos{Photo("a.png"), Photo("b.png")};
  ASSERT_TRUE(engine.OpenFileList(photos));
  engine.batchQueue.previewThread.join();
  test::DrawAsFrameLoop(ui);
  ui.ClickAt(ui.ItemRect("##image_rounded0")->GetCenter());
  ui.Frame();
  ASSERT_TRUE(ui.Click(" Start "));
  ASSERT_TRUE(engine.gate.WaitForArrivals(1));  // the batch thread, inside the first save's step
  ui.Frames(3);
  ASSERT_TRUE(test::ProgressDialogOpen());

  ASSERT_TRUE(ui.Click("Cancel", "Progress###progress"));
  // The stop was taken while the step is still held: the window did not wait for it.
  EXPECT_TRUE(engine.held);
  EXPECT_TRUE(engine.stop.InProgress());
  ui.Frames(3);
  EXPECT_TRUE(test::ProgressDialogOpen());  // until the stop is done

  engine.gate.Open();
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.stop.InProgress(); }));
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kCancelled);
  EXPECT_FALSE(engine.batchQueue.batchThread.joinable());
  EXPECT_FALSE(engine.HasImage());
  EXPECT_FALSE(fs::exists(folder / "Retouched" / "a.png"));  // cancelled before it was written
  for (const auto& entry : engine.batchQueue.Snapshot()) EXPECT_EQ(entry->state, kEntryWaiting) << entry->fileName;
  ui.Frames(2);
  EXPECT_FALSE(test::ProgressDialogOpen());
}

// A Cancel that comes while the batch writes a file lets that file be
// finished: it is the entry's result, and a resume neither asks about it nor
// writes it again.
TEST_F(WindowSaveThreads, AFileFinishedAfterACancelCountsAsSaved) {
  const std::vector<fs::path> photos{Photo("a.png"), Photo("b.png")};
  ASSERT_TRUE(engine.OpenFileList(photos));
  engine.batchQueue.previewThread.join();
  engine.gate.Open();
  engine.holdAfterWrite = true;
  test::DrawAsFrameLoop(ui);
  ui.ClickAt(ui.ItemRect("##image_rounded0")->GetCenter());
  ui.Frame();
  ASSERT_TRUE(ui.Click(" Start "));
  ASSERT_TRUE(engine.writtenGate.WaitForArrivals(1));
  ui.Frames(3);
  ASSERT_TRUE(ui.Click("Cancel", "Progress###progress"));
  engine.writtenGate.Open();
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.stop.InProgress(); }));
  ASSERT_EQ(engine.CurrentBatchState(), BatchState::kCancelled);
  const fs::path first = folder / "Retouched" / "a.png";
  ASSERT_EQ(test::ReadSavedPhoto(first).width, 64);
  const auto written = fs::last_write_time(first);
  std::vector<int> states;
  for (const auto& entry : engine.batchQueue.Snapshot()) states.push_back(entry->state);
  EXPECT_EQ(states, (std::vector<int>{kEntrySaved, kEntryWaiting}));

  engine.holdAfterWrite = false;
  ui.Frames(2);
  ASSERT_TRUE(ui.Click(" Resume "));
  ui.Frames(3);
  EXPECT_FALSE(test::ScreenHarness::WindowShown("Save confirmation"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return engine.CurrentBatchState() == BatchState::kComplete; }));
  EXPECT_EQ(fs::last_write_time(first), written);
  EXPECT_EQ(test::ReadSavedPhoto(folder / "Retouched" / "b.png").width, 64);
}

}  // namespace
}  // namespace tarsel
