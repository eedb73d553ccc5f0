// Saving one photo from the window, with real files in a scratch folder: the
// "Save" button, the confirmation before a file is replaced, the stepped
// save under the progress dialog; and the last row's buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/dropped_files.h"
#include "test_support/fake_desktop.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"
#include "ui/save_confirmation_dialog.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

bool ConfirmationOpen() {
  for (const auto& name : test::ScreenHarness::OpenPopups())
    if (name == "Save confirmation") return true;
  return false;
}

class SaveFromWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteTestPhoto(photo, test::TestPhoto(FIF_JPEG, test::PhotoLayout::kRgb, 64, 32));
    ASSERT_TRUE(engine.LoadImageFile(photo));
    engine.RefreshView();
    test::DrawAsFrameLoop(ui);
  }

  test::ScratchFolder folder{"window-save"};
  const fs::path photo = folder / "portrait.jpg";
  const fs::path result = folder / "portrait_retouched.jpg";
  test::WindowTestEngine engine;
  test::ScreenHarness ui{engine};
};

TEST_F(SaveFromWindow, SaveWritesANewFileInStepsUnderTheProgressDialog) {
  ASSERT_TRUE(ui.Click("Save"));
  EXPECT_TRUE(engine.saveSession.request.confirmed);  // no file to replace: no question
  int stepFrames = 0;
  bool progressShown = false;
  // The steps run on the save thread: frames go on while each is under way.
  ASSERT_TRUE(test::FramesUntil(ui, [&] {
    progressShown = progressShown || test::ProgressDialogOpen();
    ++stepFrames;
    return !engine.saveSession.request.confirmed;
  }));
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_TRUE(progressShown);
  EXPECT_GE(stepFrames, 8);  // four steps, one every third frame
  EXPECT_TRUE(engine.lastSaveSucceeded);
  EXPECT_EQ(test::ReadSavedPhoto(result).width, 64);
  ui.Frames(2);
  EXPECT_FALSE(test::ProgressDialogOpen());  // it closes once the save has ended
  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
}

TEST_F(SaveFromWindow, ReplacingAFileAsksFirstAndOkWritesIt) {
  test::WriteFile(result, "an older result");
  ASSERT_TRUE(ui.Click("Save"));
  // Asked for after the frame, opened in the next, shown from the third on.
  ui.Frames(3);
  ASSERT_TRUE(ConfirmationOpen());
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_EQ(engine.saveSession.request.proposedPath, result);

  ASSERT_TRUE(ui.Click("Ok", "Save confirmation"));
  EXPECT_FALSE(ConfirmationOpen());
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.saveSession.request.confirmed; }));
  EXPECT_TRUE(engine.lastSaveSucceeded);
  EXPECT_EQ(test::ReadSavedPhoto(result).format, FIF_JPEG);
}

TEST_F(SaveFromWindow, CancelInTheConfirmationLeavesTheFileAsItWas) {
  test::WriteFile(result, "an older result");
  ASSERT_TRUE(ui.Click("Save"));
  // Asked for after the frame, opened in the next, shown from the third on.
  ui.Frames(3);
  ASSERT_TRUE(ConfirmationOpen());
  ASSERT_TRUE(ui.Click("Cancel", "Save confirmation"));
  ui.Frames(12);
  EXPECT_FALSE(ConfirmationOpen());
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_EQ(test::ReadFile(result), "an older result");

  // Asked again, the question comes again.
  ASSERT_TRUE(ui.Click("Save"));
  ui.Frames(3);
  EXPECT_TRUE(ConfirmationOpen());
  EXPECT_EQ(test::ReadFile(result), "an older result");
}

// "Save As": the file chosen in the file dialog (a stand-in zenity) is
// written; one that exists is replaced only after the question.
TEST_F(SaveFromWindow, SaveAsWritesTheFileChosenInTheDialog) {
  test::FakeDesktop desktop;
  const fs::path chosen = folder / "chosen.png";
  desktop.SetDialogAnswer(chosen.string() + "\n");
  ASSERT_TRUE(ui.Click("##as"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return fs::exists(chosen) && !engine.saveSession.request.confirmed; }));
  EXPECT_EQ(test::ReadSavedPhoto(chosen).format, FIF_PNG);  // the chosen name's format
  EXPECT_FALSE(ConfirmationOpen());

  test::WriteFile(result, "an older result");
  desktop.SetDialogAnswer(result.string() + "\n");
  ASSERT_TRUE(ui.Click("##as"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return ConfirmationOpen() && ui.FindItem("Ok", "Save confirmation"); }));
  EXPECT_EQ(test::ReadFile(result), "an older result");
  ASSERT_TRUE(ui.Click("Ok", "Save confirmation"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.saveSession.request.confirmed; }));
  EXPECT_EQ(test::ReadSavedPhoto(result).format, FIF_JPEG);
}

// The dialog opens in the photo's folder with the retouched name, also for a
// photo opened by a path relative to the working folder.
TEST_F(SaveFromWindow, SaveAsOffersTheResultInThePhotosFolder) {
  test::FakeDesktop desktop;
  desktop.SetDialogAnswer("", 1);  // cancelled
  const fs::path offered = fs::canonical(folder.path()) / result.filename();
  const fs::path opened[] = {photo, fs::relative(photo, fs::current_path())};
  for (const fs::path& path : opened) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(engine.LoadImageFile(path));
    engine.RefreshView();
    const int starts = desktop.DialogStarts();
    ASSERT_TRUE(ui.Click("##as"));
    ASSERT_TRUE(test::FramesUntil(
        ui, [&] { return desktop.DialogStarts() == starts + 1 && !engine.fileDialog.IsOpen(); }));
    const auto args = desktop.LastDialogArguments();
    ASSERT_TRUE(args);
    EXPECT_THAT(*args, ::testing::Contains("--filename=" + offered.string()));
  }
  EXPECT_FALSE(fs::exists(result));  // a cancel writes nothing
}

// The photo's own file, under whatever name the dialog hands back, is never
// written over: no question whether to replace it, an error toast instead.
TEST_F(SaveFromWindow, SaveAsRefusesThePhotoItself) {
  test::FakeDesktop desktop;
  const std::string original = test::ReadFile(photo);
  fs::create_symlink(photo, folder / "link.jpg");
  const fs::path names[] = {photo, folder / "." / "portrait.jpg", folder / "link.jpg"};
  for (const fs::path& chosen : names) {
    SCOPED_TRACE(chosen);
    engine.toasts.Clear();
    desktop.SetDialogAnswer(chosen.string() + "\n");
    ASSERT_TRUE(ui.Click("##as"));
    ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.toasts.Snapshot().empty(); }));
    ui.Frames(6);
    EXPECT_FALSE(ConfirmationOpen());
    EXPECT_FALSE(engine.saveSession.request.confirmed);
    const auto toasts = engine.toasts.Snapshot();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, kToastError);
    EXPECT_EQ(toasts[0].title, "Saving Image Error");
    EXPECT_EQ(toasts[0].text, "The output " + chosen.string() + " is the photo itself: it is not written over");
    EXPECT_EQ(test::ReadFile(photo), original);
  }
}

// "Save" offers "<name>_retouched": when that is a link to the photo, it is
// refused the same way.
TEST_F(SaveFromWindow, SaveRefusesAResultNameThatIsThePhoto) {
  const std::string original = test::ReadFile(photo);
  fs::create_hard_link(photo, result);
  ASSERT_TRUE(ui.Click("Save"));
  ui.Frames(6);
  EXPECT_FALSE(ConfirmationOpen());
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].title, "Saving Image Error");
  EXPECT_EQ(test::ReadFile(photo), original);
}

// A photo dropped while "Are you sure?" is up would take the place of the one
// the question is about, and "Ok" would write its result under that name.
TEST_F(SaveFromWindow, APhotoDroppedOnTheConfirmationIsNotOpened) {
  test::WriteFile(result, "an older result");
  const fs::path other = folder / "other.png";
  test::WriteTestPhoto(other, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 48, 48));
  ASSERT_TRUE(ui.Click("Save"));
  ui.Frames(3);
  ASSERT_TRUE(ConfirmationOpen());
  EXPECT_FALSE(engine.saveSession.request.confirmationWanted);  // the question is on screen now
  OnDropFiles(engine, {other});
  EXPECT_EQ(engine.currentPath.Get(), photo);
  // Nothing happens, and the user learns why.
  ASSERT_EQ(engine.toasts.Snapshot().size(), 1u);
  EXPECT_EQ(engine.toasts.Snapshot()[0].text, "other.png was not opened: please answer the dialog first");

  ASSERT_TRUE(ui.Click("Ok", "Save confirmation"));
  ASSERT_TRUE(test::FramesUntil(ui, [&] { return !engine.saveSession.request.confirmed; }));
  EXPECT_EQ(test::ReadSavedPhoto(result).width, 64);  // the photo asked about, not the dropped one
  ui.Frames(2);  // the progress dialog closes
  OnDropFiles(engine, {other});  // with the question answered and saved, the drop opens the photo
  EXPECT_EQ(engine.currentPath.Get(), other);
}

TEST_F(SaveFromWindow, ModalDialogsHoldBackWhatWouldFreeThePhoto) {
  EXPECT_FALSE(engine.IsModalDialogOpen());
  test::WriteFile(result, "an older result");
  ASSERT_TRUE(ui.Click("Save"));
  EXPECT_TRUE(engine.IsModalDialogOpen());  // asked for, opening with the next frame
  ui.Frame();
  EXPECT_TRUE(engine.IsModalDialogOpen());  // opened, its window still to come
  ui.Frames(2);
  ASSERT_TRUE(ui.Click("Cancel", "Save confirmation"));
  EXPECT_FALSE(engine.IsModalDialogOpen());
  engine.processingRunning = true;  // the progress dialog is modal too
  ui.Frames(2);
  EXPECT_TRUE(engine.IsModalDialogOpen());
  engine.processingRunning = false;
  ui.Frames(2);
  EXPECT_FALSE(engine.IsModalDialogOpen());
}

TEST(SaveConfirmationText, NamesTheBatchFolderOrOnlyTheFile) {
  EXPECT_EQ(SaveConfirmationText(false, "/out", "/home/ann/shoot/a_retouched.jpg"),
            "a_retouched.jpg already exists. Do you want to replace it?");
  EXPECT_EQ(SaveConfirmationText(true, "/home/ann/shoot/Retouched", "/ignored.jpg"),
            "/home/ann/shoot/Retouched is the same folder selected for saving. Do you want to replace your images?");
}

// An engine with a photo's pixels loaded, as the program (`standalone`) or
// for a host.
struct PhotoShown {
  explicit PhotoShown(bool standalone) {
    engine.standalone = standalone;
    EXPECT_TRUE(engine.imageHandler.image.Allocate(8, 6, 3));
    ui.Frame();
  }
  PhotoEngine engine;
  test::ScreenHarness ui{engine};
};

// The last row for one photo: "Cancel" closes it, "Save" and "Save As" are
// carried out after the frame.
TEST(ApplyBar, SaveButtonsLeaveTheirRequests) {
  PhotoShown shown(true);
  auto& [engine, ui] = shown;
  ASSERT_TRUE(ui.Click("Save"));
  EXPECT_EQ(engine.pendingAction, PendingAction::kSave);
  engine.pendingAction = PendingAction::kNone;
  ASSERT_TRUE(ui.Click("##as"));
  EXPECT_EQ(engine.pendingAction, PendingAction::kSaveAs);
  ASSERT_TRUE(ui.Click("Cancel"));
  EXPECT_TRUE(engine.stopRequested);
  EXPECT_FALSE(ui.FindItem(" Clear List "));  // no batch: no batch controls
}

// A host's "Apply": at once when the worker is idle, else after it ended.
TEST(ApplyBar, HostApplyWaitsForTheWorker) {
  PhotoShown shown(false);
  auto& [engine, ui] = shown;
  ASSERT_TRUE(ui.Click("Apply"));
  EXPECT_EQ(engine.runState, kRunApplyFinished);

  engine.runState = kRunNormal;
  engine.busyCounter = 1;  // a worker still running
  ASSERT_TRUE(ui.Click("Apply"));
  EXPECT_EQ(engine.runState, kRunApplyWhileBusy);
  ui.Frames(2);
  bool waitShown = false;
  for (const auto& name : test::ScreenHarness::OpenPopups()) waitShown = waitShown || name == "ProgressApply";
  EXPECT_TRUE(waitShown);
  engine.predictor.processAgain = true;  // a rerun was asked for: it is waited for too
  engine.busyCounter = 0;
  ui.Frames(2);
  EXPECT_EQ(engine.runState, kRunApplyWhileBusy);
  engine.predictor.processAgain = false;
  ui.Frame();
  EXPECT_EQ(engine.runState, kRunApplyFinished);
}

}  // namespace
}  // namespace tarsel
