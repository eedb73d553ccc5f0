// Left Alt + Left Shift + an arrow key steps through the current photo's
// folder, in the harness with the keys as SDL scancodes.
#include <gtest/gtest.h>

#include "engine/photo_engine.h"
#include "test_support/screen_harness.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// Opening records the path and makes it the loader's path, as a load does
// (also a failed one).
class NavigatingEngine : public PhotoEngine {
 public:
  void OpenImage(const fs::path& path) override {
    opened.push_back(path);
    imageHandler.path = path;
  }
  // The confirmation stays up until answered.
  void DrawOverwriteDialog() override { ImGui::EndPopup(); }
  Paths opened;
};

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.png", "a.jpg", "c.tif", "x.bmp", "notes.txt"}) test::WriteFile(folder / name, "");
    // Drawn as the frame loop does: the keys first, then the screens.
    ui.Frame([this] {
      engine.HandleNavigationKeys();
      engine.DrawMainWindow(1280, 720);
    });
  }
  // The keys held, the arrow pressed once, then everything released.
  void Press(std::initializer_list<SDL_Scancode> held, SDL_Scancode arrow) {
    for (SDL_Scancode key : held) ui.KeyDown(key);
    ui.Frame();
    ui.PressKey(arrow);
    for (SDL_Scancode key : held) ui.KeyUp(key);
    ui.Frame();
  }
  void Next() { Press({SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_RIGHT); }
  void Previous() { Press({SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_LEFT); }

  test::ScratchFolder folder{"navigation"};
  NavigatingEngine engine;
  test::ScreenHarness ui{engine};
};

TEST_F(Navigation, StepsThroughTheFolderAndStopsAtTheBeginning) {
  engine.imageHandler.path = folder / "b.png";
  Next();
  Next();
  Next();  // past the last photo: the first
  EXPECT_EQ(engine.opened, (Paths{folder / "c.tif", folder / "a.jpg", folder / "b.png"}));

  engine.imageHandler.path = folder / "a.jpg";
  engine.ShowToast(60'000, kToastSuccess, "Saved", "");
  Previous();
  EXPECT_EQ(engine.opened.size(), 3u);  // stays on a.jpg
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);  // the others were cleared first
  EXPECT_EQ(toasts[0].text, "Beginning");
  EXPECT_EQ(toasts[0].title, "");
  EXPECT_EQ(toasts[0].kind, kToastPlain);
  EXPECT_EQ(toasts[0].durationMs, 3000);
  EXPECT_EQ(ui.StackFailures(), 0);
}

TEST_F(Navigation, APhotoOfAnotherEndingStepsFromTheFirstPlace) {
  engine.imageHandler.path = folder / "x.bmp";
  Next();
  EXPECT_EQ(engine.opened, Paths{folder / "b.png"});  // the second photo of the listing
  engine.imageHandler.path = folder / "x.bmp";
  Previous();
  EXPECT_EQ(engine.opened.size(), 1u);
  EXPECT_EQ(engine.toasts.Snapshot().at(0).text, "Beginning");
}

TEST_F(Navigation, OnlyTheLeftModifiersWithNoBatchAndNoDialog) {
  engine.imageHandler.path = folder / "a.jpg";
  Press({SDL_SCANCODE_RALT, SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_RIGHT);
  Press({SDL_SCANCODE_LALT, SDL_SCANCODE_RSHIFT}, SDL_SCANCODE_RIGHT);
  Press({SDL_SCANCODE_LALT}, SDL_SCANCODE_RIGHT);
  Press({}, SDL_SCANCODE_RIGHT);
  EXPECT_TRUE(engine.opened.empty());

  engine.AddBatchFile(folder / "b.png");  // a listed batch has photos
  engine.batchQueue.state = BatchState::kListed;
  Next();
  engine.batchQueue.state = BatchState::kComplete;
  Next();
  EXPECT_TRUE(engine.opened.empty());

  engine.batchQueue.state = BatchState::kIdle;
  engine.saveSession.request.confirmationWanted = true;  // the "Save confirmation" dialog opens
  ui.Frame();
  ASSERT_FALSE(test::ScreenHarness::OpenPopups().empty());
  Next();
  EXPECT_TRUE(engine.opened.empty());
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
}

TEST_F(Navigation, HoldingTheKeysStepsAtTheRepeatRate) {
  engine.imageHandler.path = folder / "a.jpg";
  ui.KeyDown(SDL_SCANCODE_LALT);
  ui.KeyDown(SDL_SCANCODE_LSHIFT);
  ui.Frame();
  // One second held at 60 frames a second: the first press, then a repeat
  // every KeyRepeatRate after KeyRepeatDelay.
  ui.HoldKey(SDL_SCANCODE_RIGHT, 60);
  const ImGuiIO& io = ImGui::GetIO();
  const int repeats = static_cast<int>((1.0f - io.KeyRepeatDelay) / io.KeyRepeatRate);
  EXPECT_NEAR(static_cast<int>(engine.opened.size()), 1 + repeats, 1);
  EXPECT_GE(engine.opened.size(), 3u);
}

}  // namespace
}  // namespace tarsel
