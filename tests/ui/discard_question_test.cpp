// The question before a mask painted by hand is let go: every way the user
// lets the photo go (closing the window, "Cancel", a dropped photo, the next
// photo of the folder, the file dialog) asks "Discard the changes to …?"
// once; "Cancel" keeps the photo and its mask, "Discard" goes on, "Save"
// saves and then goes on. Nothing asks when nothing would be lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/dropped_files.h"
#include "test_support/fake_desktop.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"
#include "ui/discard_dialog.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

class DiscardingPaintedMask : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const fs::path& path : {photo, next}) {
      test::WriteTestPhoto(path, test::TestPhoto(FIF_JPEG, test::PhotoLayout::kRgb, 64, 32));
    }
    ASSERT_TRUE(engine.LoadImageFile(photo));
    engine.RefreshView();
    test::DrawAsFrameLoop(ui);
    ASSERT_TRUE(Processed());
  }

  // The frames' processing of the photo has ended, and its dialog is gone.
  bool Processed() {
    return test::FramesUntil(ui, [&] { return !engine.IsBusy() && !test::ProgressDialogOpen(); });
  }

  // A brush stroke at photo pixel (10, 10), as the image view paints it.
  void Paint() {
    engine.maskTool = kMaskToolBrush;
    engine.brushRadius = 3;
    std::fill(engine.mask.begin(), engine.mask.end(), 0);
    MaskStroke stroke;
    ASSERT_TRUE(engine.PaintMaskStroke(stroke, 10, 10, false, false));
    engine.maskTool = kMaskToolPan;
  }
  bool Painted() const { return engine.mask.size() == 64u * 32u && engine.mask[10 * 64 + 10] == 255; }

  bool QuestionShown() {
    return ui.FindItem("##CANCELCLOSE" + DiscardQuestionText("portrait.jpg"), kDiscardDialog).has_value();
  }

  // One way of letting the photo go, and whether it went.
  struct Way {
    const char* name;
    std::function<void()> leave;
    std::function<bool()> gone;
  };
  std::vector<Way> Ways() {
    return {
        {"closing the window", [&] { engine.windowClose.Request(); }, [&] { return engine.windowClose.Due(); }},
        {"Cancel", [&] { ASSERT_TRUE(ui.Click("Cancel")); }, [&] { return !engine.HasImage(); }},
        {"a dropped photo", [&] { OnDropFiles(engine, {next}); }, [&] { return engine.currentPath.Get() == next; }},
        {"the next photo of the folder", [&] { engine.OpenAdjacentImage(+1); },
         [&] { return engine.currentPath.Get() == next; }},
        {"the file dialog",
         [&] {
           desktop.SetDialogAnswer(next.string() + "\n");
           engine.pendingAction = PendingAction::kOpenDialog;  // "Browse images"
         },
         [&] { return engine.currentPath.Get() == next; }},
    };
  }

  // Lets the photo go the way `way` does and draws until the question is on
  // screen (or `way` is done without one).
  bool LeaveUntilAsked(const Way& way) {
    way.leave();
    return test::FramesUntil(ui, [&] { return QuestionShown() || way.gone(); }, 600) && QuestionShown();
  }

  void Reopen() {
    ui.Frame();
    if (engine.currentPath.Get() == photo && engine.HasImage()) return;
    ASSERT_TRUE(engine.LoadImageFile(photo));
    engine.RefreshView();
    ASSERT_TRUE(Processed());
  }

  test::ScratchFolder folder{"discard"};
  const fs::path photo = folder / "portrait.jpg";
  const fs::path next = folder / "queen.jpg";
  test::FakeDesktop desktop;
  test::EditorWindowEngine engine;
  test::ScreenHarness ui{engine};
};

TEST_F(DiscardingPaintedMask, EveryWayOfLettingThePhotoGoAsksFirst) {
  for (const Way& way : Ways()) {
    SCOPED_TRACE(way.name);
    Reopen();
    Paint();
    ASSERT_TRUE(LeaveUntilAsked(way));
    EXPECT_EQ(engine.currentPath.Get(), photo);
    EXPECT_TRUE(Painted());

    // "Cancel": the photo stays with its mask, and what was asked for is
    // not done; nothing asks again on its own.
    ASSERT_TRUE(ui.Click("Cancel", kDiscardDialog));
    ui.Frames(4);
    EXPECT_FALSE(test::PopupOpen(kDiscardDialog));
    EXPECT_FALSE(way.gone());
    EXPECT_EQ(engine.currentPath.Get(), photo);
    EXPECT_TRUE(engine.HasImage());
    EXPECT_TRUE(Painted());

    // Asked again, "Discard" lets it go.
    ASSERT_TRUE(LeaveUntilAsked(way));
    ASSERT_TRUE(ui.Click("Discard", kDiscardDialog));
    EXPECT_TRUE(test::FramesUntil(ui, way.gone, 600));
    EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
  }
}

TEST_F(DiscardingPaintedMask, NothingAsksWhenNothingWouldBeLost) {
  for (const Way& way : Ways()) {
    SCOPED_TRACE(way.name);
    Reopen();
    way.leave();
    EXPECT_TRUE(test::FramesUntil(ui, way.gone, 600));
    EXPECT_FALSE(test::PopupOpen(kDiscardDialog));
  }
  // Painted, then saved: the file keeps the mask.
  Reopen();
  Paint();
  ASSERT_TRUE(ui.Click("Save"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.saveSession.UnderWay() && !test::ProgressDialogOpen(); }));
  ASSERT_TRUE(engine.lastSaveSucceeded);
  OnDropFiles(engine, {next});
  EXPECT_EQ(engine.currentPath.Get(), next);
  EXPECT_FALSE(test::PopupOpen(kDiscardDialog));
}

// "Save" saves the photo as its button does and lets it go once the file is
// written; a save that does not keep the mask (the user would not replace a
// file) keeps the photo.
TEST_F(DiscardingPaintedMask, SaveKeepsTheWorkBeforeThePhotoGoes) {
  const fs::path result = folder / "portrait_retouched.jpg";
  Paint();
  ASSERT_TRUE(LeaveUntilAsked(Ways()[2]));
  ASSERT_TRUE(ui.Click("Save", kDiscardDialog));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return engine.currentPath.Get() == next; }));
  EXPECT_EQ(test::ReadSavedPhoto(result).width, 64);

  Reopen();
  Paint();
  ASSERT_TRUE(LeaveUntilAsked(Ways()[2]));
  ASSERT_TRUE(ui.Click("Save", kDiscardDialog));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return ui.FindItem("Cancel", "Save confirmation").has_value(); }));
  ASSERT_TRUE(ui.Click("Cancel", "Save confirmation"));
  ui.Frames(6);
  EXPECT_EQ(engine.currentPath.Get(), photo);
  EXPECT_TRUE(Painted());
  EXPECT_FALSE(test::PopupOpen(kDiscardDialog));
}

// The question names the photo; a long name wraps inside the dialog instead
// of widening it past its cross. Escape answers "Cancel".
TEST_F(DiscardingPaintedMask, TheQuestionNamesThePhotoAndEscapeCancels) {
  EXPECT_EQ(DiscardQuestionText("portrait.jpg"), "Discard the changes to portrait.jpg?");
  const std::string name = "the portrait of the whole family in the garden, taken on a long summer evening.jpg";
  fs::copy_file(photo, folder / name);
  ASSERT_TRUE(engine.LoadImageFile(folder / name));
  Paint();
  engine.windowClose.Request();
  ASSERT_FALSE(engine.windowClose.Due());
  const std::string cross = "##CANCELCLOSE" + DiscardQuestionText(name);
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return ui.FindItem(cross, kDiscardDialog).has_value(); }, 60));
  const ImGuiWindow* dialog = test::ScreenHarness::Window(kDiscardDialog);
  ASSERT_NE(dialog, nullptr);
  EXPECT_LE(dialog->Size.x, 600.0f);
  EXPECT_LE(ui.ItemRect(cross, kDiscardDialog)->Max.x, dialog->Pos.x + dialog->Size.x);
  EXPECT_LT(ui.ItemRect(cross, kDiscardDialog)->Max.y, ui.ItemRect("Save", kDiscardDialog)->Min.y);

  ui.PressKey(SDL_SCANCODE_ESCAPE);
  ui.Frames(3);
  EXPECT_FALSE(test::PopupOpen(kDiscardDialog));
  EXPECT_FALSE(engine.windowClose.Due());
  EXPECT_TRUE(Painted());
}

}  // namespace
}  // namespace tarsel
