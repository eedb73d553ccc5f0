// The start screen in the headless harness: the drop zone's "Browse images"
// through the file dialog (a stand-in zenity) to the opened photos, the
// tutorials link, the batch prompt, and "Save As" through the same dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/photo_engine.h"
#include "online/service_hosts.h"
#include "test_support/fake_desktop.h"
#include "test_support/screen_harness.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Paths = std::vector<fs::path>;

class StartEngine : public PhotoEngine {
 public:
  StartEngine() { standalone = true; }
  void RefreshView() override {}
  bool LoadThumbnail(BatchImage&, int) override { return true; }
  void OnStartBatch() override { ++batchStarts; }
  int batchStarts = 0;
};

bool Contains(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

class StartScreen : public ::testing::Test {
 protected:
  // Frames, each followed by the deferred actions as in the frame loop,
  // until the file dialog has answered (or a few seconds passed).
  void FramesUntilTheDialogAnswered() {
    for (int i = 0; i < 2000; ++i) {
      ui.Frame();
      engine.ProcessPendingActions();
      if (!engine.fileDialog.IsOpen()) return;
      std::this_thread::sleep_for(2ms);
    }
    ADD_FAILURE() << "the dialog never answered";
  }
  // Clicks "Browse images" and sees the dialog open. The deferred actions
  // that start the dialog also collect its answer: one given while the test
  // was held up would be taken at once, so the dialog is held open while it
  // is looked at, and stays held when `keepOpen`.
  enum Hold { kRelease, kKeepOpen };
  void Browse(Hold hold = kRelease) {
    desktop.HoldDialogOpen(true);
    ui.Frame();
    ASSERT_TRUE(ui.Click("Browse images"));
    EXPECT_EQ(engine.pendingAction, PendingAction::kOpenDialog);
    engine.ProcessPendingActions();
    EXPECT_EQ(engine.pendingAction, PendingAction::kNone);
    EXPECT_TRUE(engine.fileDialog.IsOpen());
    if (hold == kRelease) desktop.HoldDialogOpen(false);
  }
  fs::path Photo(const std::string& name) {
    test::WriteTestPhoto(folder / name, test::TestPhoto(FIF_PNG));
    return folder / name;
  }
  Paths Listed() {
    Paths paths;
    for (const auto& entry : engine.batchQueue.Snapshot()) paths.push_back(entry->path);
    return paths;
  }

  test::FakeDesktop desktop;
  test::ScratchFolder folder{"start"};
  StartEngine engine;
  test::ScreenHarness ui{engine};
};

TEST_F(StartScreen, BrowseImagesOpensTheOnePhotoChosen) {
  const fs::path photo = Photo("IMG_0001.JPG");
  desktop.SetDialogAnswer(photo.string() + "\n");
  Browse();
  FramesUntilTheDialogAnswered();
  EXPECT_EQ(engine.currentPath.Get(), photo);
  EXPECT_TRUE(engine.batchQueue.Empty());
  const auto args = desktop.LastDialogArguments();
  ASSERT_TRUE(args);
  EXPECT_TRUE(Contains(*args, "--title=Open"));
  EXPECT_TRUE(Contains(*args, "--multiple"));
  EXPECT_TRUE(Contains(*args, "--file-filter=Image Files (*.jpg; *.jpeg; *.png; *.tif; *.tiff) | "
                              "*.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[pP][nN][gG] *.[tT][iI][fF] *.[tT][iI][fF][fF]"));
  EXPECT_EQ(ui.StackFailures(), 0);
}

TEST_F(StartScreen, SeveralPhotosChosenBecomeABatchInTheirOrder) {
  const Paths photos{Photo("c.png"), Photo("a.png"), Photo("b.png")};
  desktop.SetDialogAnswer(photos[0].string() + "\n" + photos[1].string() + "\n" + photos[2].string() + "\n");
  Browse();
  FramesUntilTheDialogAnswered();
  EXPECT_EQ(Listed(), photos);
  EXPECT_TRUE(engine.currentPath.Get().empty());
}

// The dialog completed a typed prefix into a name that is no file: said,
// naming it, while a photo chosen with it still arrives.
TEST_F(StartScreen, APathThatNamesNothingIsToldNotIgnored) {
  const fs::path gone = folder / "IMG_00";
  for (const Paths& chosen : {Paths{gone}, Paths{gone, Photo("a.png"), Photo("b.png")}}) {
    SCOPED_TRACE(chosen.size());
    engine.toasts.Clear();
    std::string answer;
    for (const auto& path : chosen) answer += path.string() + "\n";
    desktop.SetDialogAnswer(answer);
    Browse();
    FramesUntilTheDialogAnswered();
    const auto toasts = engine.toasts.Snapshot();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, kToastError);
    EXPECT_EQ(toasts[0].title, "Load Image Error");
    EXPECT_NE(toasts[0].text.find(gone.string()), std::string::npos) << toasts[0].text;
    EXPECT_EQ(Listed(), Paths(chosen.begin() + 1, chosen.end()));
  }
}

TEST_F(StartScreen, ACancelledDialogChangesNothing) {
  desktop.SetDialogAnswer("", 1);
  Browse();
  FramesUntilTheDialogAnswered();
  EXPECT_TRUE(engine.currentPath.Get().empty());
  EXPECT_TRUE(engine.batchQueue.Empty());
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
}

TEST_F(StartScreen, TheWindowGoesOnDrawingWhileTheDialogIsOpen) {
  desktop.SetDialogAnswer(Photo("late.png").string() + "\n");
  Browse(kKeepOpen);
  // A frame that waited for the dialog would wait until it gives up being
  // held and answers: the frames would then find it closed.
  for (int i = 0; i < 30; ++i) {
    ui.Frame();
    engine.ProcessPendingActions();
    EXPECT_TRUE(engine.fileDialog.IsOpen());
    std::this_thread::sleep_for(2ms);
  }
  // A second request while it is open is ignored.
  engine.pendingAction = PendingAction::kOpenDialog;
  engine.ProcessPendingActions();
  EXPECT_EQ(desktop.DialogStarts(), 1);
  EXPECT_TRUE(engine.toasts.Snapshot().empty());

  desktop.HoldDialogOpen(false);
  FramesUntilTheDialogAnswered();
  EXPECT_EQ(engine.currentPath.Get(), folder / "late.png");
}

TEST_F(StartScreen, AMissingDialogProgramIsShownAsAnError) {
  desktop.RemoveDialogProgram();
  test::ScopedEnvironment path;
  path.Set("PATH", (desktop.folder() / "bin").string());
  ui.Frame();
  ASSERT_TRUE(ui.Click("Browse images"));
  engine.ProcessPendingActions();
  EXPECT_FALSE(engine.fileDialog.IsOpen());
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, kToastError);
  EXPECT_EQ(toasts[0].title, "File Dialog Error");
  EXPECT_EQ(toasts[0].text, "The file dialog cannot be shown: the program zenity is not installed");
  EXPECT_FALSE(engine.errorQueue.ErrorPending());  // a toast now, not a queued error that would end a batch
}

TEST_F(StartScreen, TheTutorialsLinkOpensTheMakersPage) {
  ui.Frame();
  ASSERT_TRUE(ui.Click("Lumevo video tutorials"));
  const auto args = desktop.BrowserArguments(10s);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{"xdg-open", TutorialsPageUrl()}));
}

TEST_F(StartScreen, SaveAsChoosesItsFileInTheSameDialog) {
  const fs::path photo = Photo("portrait.png");
  engine.currentPath.Set(photo);
  const fs::path chosen = folder / "chosen.tif";
  desktop.SetDialogAnswer(chosen.string() + "\n");
  ASSERT_TRUE(engine.SaveOutputFile({}, true, false, false, nullptr));
  EXPECT_TRUE(engine.fileDialog.Saves());
  EXPECT_FALSE(engine.saveSession.request.confirmed);  // nothing is saved before the choice
  FramesUntilTheDialogAnswered();
  const auto args = desktop.LastDialogArguments();
  ASSERT_TRUE(args);
  EXPECT_TRUE(Contains(*args, "--save"));
  EXPECT_TRUE(Contains(*args, "--title=Save As"));
  EXPECT_TRUE(Contains(*args, "--filename=" + (folder / "portrait_retouched.png").string()));
  EXPECT_FALSE(Contains(*args, "--multiple"));
  EXPECT_TRUE(engine.saveSession.request.confirmed);
  EXPECT_EQ(engine.saveSession.request.path, chosen);
  engine.saveSession.Cancel();

  // An existing file is not replaced without asking.
  const fs::path existing = Photo("existing.png");
  desktop.SetDialogAnswer(existing.string() + "\n");
  ASSERT_TRUE(engine.SaveOutputFile({}, true, false, false, nullptr));
  FramesUntilTheDialogAnswered();
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_TRUE(engine.saveSession.request.confirmationWanted);
  EXPECT_EQ(engine.saveSession.request.proposedPath, existing);
  engine.saveSession.request.confirmationWanted = false;

  // Cancelled: no save.
  desktop.SetDialogAnswer("", 1);
  ASSERT_TRUE(engine.SaveOutputFile({}, true, false, false, nullptr));
  FramesUntilTheDialogAnswered();
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_FALSE(engine.saveSession.request.confirmationWanted);
}

TEST_F(StartScreen, TheBatchPromptStartsOrResumes) {
  struct Case {
    BatchState state;
    const char* button;  // nullptr: none
  };
  const Case cases[] = {{BatchState::kListed, " Start Processing "}, {BatchState::kInterrupted, " Resume "},
                        {BatchState::kCancelled, " Resume "},        {BatchState::kRunning, nullptr},
                        {BatchState::kComplete, nullptr}};
  engine.AddBatchFile(folder / "listed.jpg");  // a listed batch has photos
  for (const Case& c : cases) {
    engine.batchQueue.state = c.state;
    engine.batchStarts = 0;
    ui.Frame();
    EXPECT_FALSE(ui.FindItem("Browse images")) << c.state;
    EXPECT_FALSE(ui.FindItem(c.state == BatchState::kListed ? " Resume " : " Start Processing ")) << c.state;
    if (c.button == nullptr) continue;
    ASSERT_TRUE(ui.Click(c.button)) << c.state;
    EXPECT_EQ(engine.batchStarts, 1) << c.state;
  }
  EXPECT_EQ(ui.StackFailures(), 0);
}

// In a low window the icon and the button close up on the prompt.
TEST(StartScreenLayout, TheGapShrinksInALowWindow) {
  for (const int height : {720, 300}) {
    StartEngine engine;
    engine.batchQueue.state = BatchState::kListed;
    test::ScreenHarness ui(engine, {.dpi = 96, .width = 1280, .height = height});
    ui.Frame();
    const auto button = ui.ItemRect(" Start Processing ");
    ASSERT_TRUE(button) << height;
    const float middle = (static_cast<float>(height) - static_cast<float>(engine.batchStripHeight) - 60 - 18 - 24) / 2;
    const float gap = middle >= 108 ? 24 : ImGui::GetStyle().ItemSpacing.y;
    const float textHeight = ImGui::CalcTextSize("Choose a photo to adjust the settings or ").y;
    EXPECT_FLOAT_EQ(button->Min.y, middle - textHeight / 2 + ImGui::GetFontSize() + gap) << height;
    EXPECT_FLOAT_EQ(button->GetWidth(), 320) << height;
  }
}

}  // namespace
}  // namespace tarsel
