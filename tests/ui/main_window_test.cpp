// The main window's frame: which screens it draws for which state, the order
// of its dialogs, the queued error as a toast, and the one-frame signals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/photo_engine.h"
#include "test_support/screen_harness.h"
#include "ui/screen_state.h"
#include "ui/toasts.h"
#include "ui/main_window_layout.h"

namespace tarsel {
namespace {

// Records which screens the main window asks for, in order. Dialog bodies
// stay open, so that a test sees which popup is up.
class RecordingEngine : public PhotoEngine {
 public:
  std::vector<std::string> calls;
  void DrawNotHappyPopup() override { calls.push_back("not happy"); }
  void DrawResolutionChangedDialog() override { EndDialog("resolution"); }
  void DrawOverwriteDialog() override { EndDialog("overwrite"); }
  void DrawSettingsDialog() override { EndDialog("settings"); }
  void DrawProgressDialog() override { EndDialog("progress"); }
  void DrawEditorPanel(int, int) override { calls.push_back("editor"); }
  void DrawBottomBar() override { calls.push_back("bottom bar"); }
  void DrawStartScreen(int, int, const ImVec2&) override { calls.push_back("start screen"); }
  void DrawBatchStrip(int, int) override { calls.push_back("batch strip"); }
  void DrawApplyBar() override { calls.push_back("apply bar"); }

 private:
  void EndDialog(const char* name) {
    calls.push_back(name);
    ImGui::EndPopup();
  }
};

// A photo's pixels in the image state, as a load leaves them.
void GivePhoto(PhotoEngine& engine) { ASSERT_TRUE(engine.imageHandler.image.Allocate(8, 6, 3)); }

TEST(MainWindow, ScreensDrawnForEachPhotoAndBatchState) {
  using Calls = std::vector<std::string>;
  const Calls editor{"not happy", "editor", "batch strip", "apply bar"};
  const Calls start{"not happy", "start screen", "batch strip", "apply bar"};
  const Calls barAndStart{"not happy", "bottom bar", "start screen", "batch strip", "apply bar"};
  struct Case {
    bool photo;
    BatchState batchState;
    const Calls& expected;
  };
  const Case cases[] = {
      {true, BatchState::kIdle, editor},          {true, BatchState::kListed, editor},      {true, BatchState::kRunning, editor},
      {true, BatchState::kInterrupted, editor},   {true, BatchState::kCancelled, editor},   {true, BatchState::kComplete, editor},
      {false, BatchState::kIdle, start},          {false, BatchState::kListed, barAndStart}, {false, BatchState::kRunning, barAndStart},
      {false, BatchState::kInterrupted, barAndStart}, {false, BatchState::kCancelled, barAndStart},
      {false, BatchState::kComplete, barAndStart},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    if (c.photo) GivePhoto(engine);
    engine.batchQueue.state = c.batchState;
    test::ScreenHarness ui(engine);
    ui.Frame();
    EXPECT_EQ(engine.calls, c.expected) << "photo " << c.photo << ", batch state " << c.batchState;
    // The editor's controls are locked while, and only while, a batch runs.
    EXPECT_EQ(Screens(engine).batchLocked, c.batchState == BatchState::kRunning) << c.batchState;
  }
}

TEST(MainWindow, AnErrorQueuedDuringABatchIsShownOnceAfterIt) {
  PhotoEngine engine;
  engine.AddBatchFile("/photos/first.jpg");  // a running batch has its list
  engine.batchQueue.state = BatchState::kRunning;
  test::ScreenHarness ui(engine);
  engine.ReportError("Saving Image Error", "first.jpg could not be written");
  ui.Frame();
  engine.ReportError("Load Image Error", "second.jpg could not be read");
  ui.Frames(2);
  EXPECT_TRUE(engine.toasts.Snapshot().empty());

  engine.batchQueue.state = BatchState::kComplete;
  ui.Frames(3);
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, kToastError);
  EXPECT_EQ(toasts[0].title, "Saving Image Error");
  EXPECT_EQ(toasts[0].text, "first.jpg could not be written\nsecond.jpg could not be read");
  EXPECT_EQ(toasts[0].durationMs, 36'000'000);
  EXPECT_TRUE(test::ScreenHarness::WindowShown(ToastWindowName(Screens(engine).toastWindows.SlotOf(toasts[0].id))));
}

TEST(MainWindow, TwoDialogRequestsInOneFrameOpenOneAfterTheOther) {
  RecordingEngine engine;
  engine.batchQueue.state = BatchState::kRunning;
  test::ScreenHarness ui(engine);
  engine.resolutionChangedRequest = true;
  engine.saveSession.request.confirmationWanted = true;
  ui.Frame();
  // The resolution change wins; it stops the batch where it is.
  EXPECT_FALSE(engine.resolutionChangedRequest);
  EXPECT_TRUE(engine.saveSession.request.confirmationWanted);
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kInterrupted);
  EXPECT_EQ(engine.StatusText(), "Resolution was changed");

  engine.calls.clear();
  ui.Frame();
  EXPECT_EQ(engine.calls.at(1), "resolution");
  EXPECT_FALSE(engine.saveSession.request.confirmationWanted);

  engine.calls.clear();
  ui.Frame();
  EXPECT_EQ(engine.calls.at(1), "overwrite");
}

// The frame that opens a dialog leaves the next window's placement alone:
// the editor's child window stays where the editor puts it.
TEST(MainWindow, OpeningADialogDoesNotMoveTheContentsWindows) {
  struct Engine : PhotoEngine {
    void DrawEditorPanel(int, int) override {
      ImGui::SetCursorPos(ImVec2(66, 0));
      ImGui::BeginChild("Images", ImVec2(400, 300));
      ImGui::EndChild();
    }
  } engine;
  GivePhoto(engine);
  test::ScreenHarness ui(engine);
  engine.saveSession.request.confirmationWanted = true;
  ui.Frame();
  const ImGuiWindow* images = nullptr;
  for (const ImGuiWindow* window : GImGui->Windows) {
    if (std::string(window->Name).rfind("##MainWindow/Images", 0) == 0) images = window;
  }
  ASSERT_NE(images, nullptr);
  EXPECT_FLOAT_EQ(images->Pos.x, 66);
  EXPECT_FLOAT_EQ(images->Pos.y, 0);
}

TEST(MainWindow, ProgressDialogIsUpWhileTheEngineIsBusy) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  ui.Frame();
  EXPECT_TRUE(test::ScreenHarness::OpenPopups().empty());
  engine.processingRunning = true;
  ui.Frames(3);
  const auto open = test::ScreenHarness::OpenPopups();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_NE(open[0].find("###progress"), std::string::npos) << open[0];
  engine.processingRunning = false;
  ui.Frames(2);
  EXPECT_TRUE(test::ScreenHarness::OpenPopups().empty());
}

// Work that starts or goes on while a dialog waits for the user's answer
// (the batch thread finishing its photo behind the resolution dialog, or a
// resume's question) leaves that dialog up; the progress dialog follows once
// the answer is given.
TEST(MainWindow, TheProgressDialogNeverTakesThePlaceOfAQuestion) {
  struct Case {
    const char* popup;
    std::function<void(PhotoEngine&)> ask;
  };
  const Case cases[] = {
      {"Resolution Was Changed", [](PhotoEngine& e) { e.resolutionChangedRequest = true; }},
      {"Save confirmation", [](PhotoEngine& e) { e.saveSession.request.confirmationWanted = true; }},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    test::ScreenHarness ui(engine);
    ui.Frame();
    c.ask(engine);
    ui.Frames(2);
    engine.processingRunning = true;
    ui.Frames(3);
    EXPECT_EQ(test::ScreenHarness::OpenPopups(), std::vector<std::string>{c.popup});

    ImGui::ClosePopupToLevel(0, true);  // the user's answer
    ui.Frames(2);
    const auto open = test::ScreenHarness::OpenPopups();
    ASSERT_EQ(open.size(), 1u) << c.popup;
    EXPECT_NE(open[0].find("###progress"), std::string::npos) << open[0];
  }
}

TEST(MainWindow, EnterPressedHoldsForTheFrameOfThePressOnly) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  for (SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
    ui.KeyDown(enter);
    ui.Frame();
    EXPECT_TRUE(Screens(engine).enterPressed) << enter;
    ui.Frame();  // still held, before the key repeats
    EXPECT_FALSE(Screens(engine).enterPressed) << enter;
    ui.KeyUp(enter);
    ui.Frame();
    EXPECT_FALSE(Screens(engine).enterPressed) << enter;
  }
}

TEST(MainWindow, StrengthShownFollowsTheStrengthEveryFrame) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  engine.effectStrength = 0.25f;
  engine.secondaryAmount = 0.5f;
  ui.Frame();
  EXPECT_FLOAT_EQ(Screens(engine).strengthPercent, 25.0f);
  EXPECT_FLOAT_EQ(Screens(engine).secondaryPercent, 50.0f);
}

TEST(MainWindow, WidthCoversTheClientAreaAndNeverWraps) {
  EXPECT_FLOAT_EQ(MainWindowWidth(1280, 1280), 1280.0f);
  EXPECT_FLOAT_EQ(MainWindowWidth(1302, 1280), 1288.0f);  // 22 / 2.75 more
  EXPECT_FLOAT_EQ(MainWindowWidth(1200, 1280), 1280.0f);  // a narrower window: no share, no wrap
  EXPECT_FLOAT_EQ(MainWindowWidth(0, 900), 900.0f);
}

// The screens as they are now, in every state, at two scales: frame after
// frame, every stack balanced (the harness checks after each frame).
TEST(MainWindow, EveryStateLeavesTheStacksBalanced) {
  for (const double dpi : {96.0, 144.0}) {
    for (const bool photo : {false, true}) {
      for (const BatchState state : {BatchState::kIdle, BatchState::kListed, BatchState::kRunning, BatchState::kInterrupted, BatchState::kComplete}) {
        PhotoEngine engine;
        if (photo) GivePhoto(engine);
        engine.batchQueue.state = state;
        engine.processingRunning = photo;
        test::ScreenHarness ui(engine, {.dpi = dpi});
        engine.ShowToast(5000, kToastSuccess, "Saved", "Done");
        engine.ReportError("Load Image Error", "broken.jpg");
        engine.saveSession.request.confirmationWanted = true;
        engine.resolutionChangedRequest = true;
        ui.Frames(6);
        EXPECT_EQ(ui.StackFailures(), 0) << dpi << " " << photo << " " << state;
      }
    }
  }
}

}  // namespace
}  // namespace tarsel
