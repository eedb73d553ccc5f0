// The dialogs that stand over work under way or wait for an answer: what the
// progress dialog says from its first frame, and the question of a batch
// interrupted by a new portrait scale, which asks for no frames while it
// waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"
#include "ui/frame_schedule.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

// The progress dialog's window, when it was drawn in the last frame.
const ImGuiWindow* ProgressWindow() {
  for (const ImGuiWindow* window : GImGui->Windows) {
    if (window->Active && std::string(window->Name).find("###progress") != std::string::npos) return window;
  }
  return nullptr;
}

bool ProgressShown() {
  const ImGuiWindow* window = ProgressWindow();
  return window != nullptr && !window->Hidden;
}

// The photo's own processing sets no status: the dialog says what runs.
TEST(ProgressDialog, TheProcessingOfThePhotoSaysSo) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  engine.processingRunning = true;
  ui.Frames(3);
  ASSERT_TRUE(ProgressShown());
  EXPECT_TRUE(ui.FindItem("Processing...", ProgressWindow()->Name));

  // A status of the work's own (a batch) is said instead.
  engine.SetStatusText("Batching in process: 2/5");
  ui.Frame();
  EXPECT_TRUE(ui.FindItem("Batching in process: 2/5", ProgressWindow()->Name));
  EXPECT_FALSE(ui.FindItem("Processing...", ProgressWindow()->Name));
}

class SaveProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteTestPhoto(photo, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 64, 32));
    ASSERT_TRUE(engine.LoadImageFile(photo));
    engine.RefreshView();
    // The frame loop's frames without its save steps: a save stands at its
    // start.
    ui.Frame([this] {
      engine.DrawMainWindow(ui.options().width, ui.options().height);
      engine.ProcessPendingActions();
    });
    ASSERT_TRUE(test::FramesUntil(ui, [this] { return !engine.IsBusy() && test::ScreenHarness::OpenPopups().empty(); }));
  }

  test::ScratchFolder folder{"save-progress"};
  const fs::path photo = folder / "portrait.png";
  const fs::path result = folder / "portrait_retouched.png";
  test::WindowTestEngine engine;
  test::ScreenHarness ui{engine};
};

// "Save": the dialog's first frame on screen already says "Saving..." over an
// empty bar, not the full bar of the processing that ended before.
TEST_F(SaveProgress, TheFirstFrameSaysSavingOverAnEmptyBar) {
  engine.progress = 1.0f;  // where the photo's processing left it
  ASSERT_TRUE(ui.Click("Save"));
  ASSERT_TRUE(engine.saveSession.request.confirmed);
  for (int frame = 0; frame < 5 && !ProgressShown(); ++frame) ui.Frame();
  ASSERT_TRUE(ProgressShown());
  EXPECT_TRUE(ui.FindItem("Saving... ", ProgressWindow()->Name));
  EXPECT_EQ(engine.progress, 0.0f);
}

// Escape in the question before a file is replaced answers as its cross
// does: nothing is written.
TEST_F(SaveProgress, EscapeInTheConfirmationWritesNothing) {
  test::WriteFile(result, "an older result");
  ASSERT_TRUE(ui.Click("Save"));
  ui.Frames(3);
  ASSERT_EQ(test::ScreenHarness::OpenPopups(), std::vector<std::string>{"Save confirmation"});
  ui.PressKey(SDL_SCANCODE_ESCAPE);
  ui.Frames(3);
  EXPECT_TRUE(test::ScreenHarness::OpenPopups().empty());
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_EQ(test::ReadFile(result), "an older result");
}

// "Resolution Was Changed" waits for the user as the idle window does: once
// it is on screen, its frames ask for no further frame (the window would
// draw on, a core busy, until the answer).
TEST(ResolutionQuestion, AsksForNoFramesWhileItWaits) {
  test::WindowTestEngine engine;
  test::ScreenHarness ui(engine);
  ui.Frame();
  engine.batchQueue.state = BatchState::kRunning;
  engine.resolutionChangedRequest = true;
  ui.Frames(4);
  ASSERT_EQ(test::ScreenHarness::OpenPopups(), std::vector<std::string>{"Resolution Was Changed"});
  ASSERT_TRUE(test::ScreenHarness::WindowShown("Resolution Was Changed"));
  engine.redrawRequests.Take();
  TakeAnimationRequest();
  for (int frame = 0; frame < 5; ++frame) {
    ui.Frame();
    EXPECT_FALSE(engine.redrawRequests.Take()) << frame;
    EXPECT_FALSE(TakeAnimationRequest()) << frame;
    EXPECT_FALSE(engine.IsBusy()) << frame;
  }
}

}  // namespace
}  // namespace tarsel
