// The "Not happy?" dialog on screen, where the submission does not reach the
// network: opened from the save row, its licence link, its state while an
// upload runs, and the refusals that start nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "engine/photo_submission.h"
#include "online/service_hosts.h"
#include "test_support/fake_desktop.h"
#include "test_support/not_happy_dialog.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"
#include "ui/frame_schedule.h"

namespace tarsel {
namespace {

using namespace std::chrono_literals;
using test::kNotHappyDialog;
using test::NotHappyDialogOpen;
using test::NotHappySpinnerShown;

// "Send photo" reaches this engine's StartPhotoSubmission, which either
// stands in for an upload that the test ends by lowering the flag, or runs
// the real start with a thread that cannot start.
class DialogEngine : public test::WindowTestEngine {
 public:
  enum class Start { kHeldUpload, kNoThread };
  bool StartPhotoSubmission() override {
    ++starts;
    if (start == Start::kHeldUpload) {
      submissionRunning = true;
      return true;
    }
    return tarsel::StartPhotoSubmission(*this, [](std::function<void()>) -> std::thread {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
  }
  Start start = Start::kHeldUpload;
  int starts = 0;
};

// A photo open in the editor, with the save row under it.
struct PhotoOnScreen {
  explicit PhotoOnScreen(double dpi = 96) : ui(engine, {.dpi = dpi}) {
    test::WriteTestPhoto(photo, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 64, 48));
    EXPECT_TRUE(engine.LoadImageFile(photo));
    engine.RefreshView();
    test::DrawAsFrameLoop(ui);
  }
  test::ScratchFolder folder{"not-happy"};
  const std::filesystem::path photo = folder / "portrait.png";
  DialogEngine engine;
  test::ScreenHarness ui;
};

TEST(NotHappyDialog, OpensFromTheSaveRowWithItsLicenceLinkAndCloses) {
  test::FakeDesktop desktop;
  PhotoOnScreen screen;
  auto& [folder, photo, engine, ui] = screen;
  EXPECT_FALSE(NotHappyDialogOpen());
  ASSERT_TRUE(test::OpenNotHappyDialog(ui));

  ASSERT_TRUE(ui.Click("end-user license agreement.", kNotHappyDialog));
  const auto args = desktop.BrowserArguments(10s);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{"xdg-open", LicensePageUrl()}));
  EXPECT_TRUE(NotHappyDialogOpen());  // the link leaves it open

  ASSERT_TRUE(ui.Click(std::string("##CANCELCLOSE") + kNotHappyDialog, kNotHappyDialog));
  EXPECT_FALSE(NotHappyDialogOpen());
  EXPECT_EQ(engine.starts, 0);
  EXPECT_EQ(ui.StackFailures(), 0);
}

// The dialog's fixed width holds its text at every scale: the link ends the
// third line inside the dialog's padding, right after that line's text.
TEST(NotHappyDialog, ItsTextFitsItsWidthAtEveryScale) {
  for (const double dpi : {96.0, 120.0, 144.0, 192.0}) {
    PhotoOnScreen screen(dpi);
    auto& [folder, photo, engine, ui] = screen;
    ASSERT_TRUE(test::OpenNotHappyDialog(ui)) << dpi;
    const float s = engine.uiScale;
    const ImGuiWindow* dialog = test::ScreenHarness::Window(kNotHappyDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FLOAT_EQ(dialog->Size.x, 600 * s) << dpi;
    const auto link = ui.ItemRect("end-user license agreement.", kNotHappyDialog);
    const auto send = ui.ItemRect("Send photo", kNotHappyDialog);
    ASSERT_TRUE(link && send) << dpi;
    EXPECT_LE(link->Max.x, dialog->Pos.x + dialog->Size.x - 24 * s) << dpi;
    EXPECT_GT(link->Min.x, dialog->Pos.x + 300 * s) << dpi;
    EXPECT_NEAR(send->GetCenter().x, dialog->Pos.x + dialog->Size.x / 2, 1.0f) << dpi;
    EXPECT_LE(send->Max.y, dialog->Pos.y + dialog->Size.y - 24 * s + 0.5f) << dpi;
  }
}

TEST(NotHappyDialog, WhileSendingItIsDisabledWithTheSpinnerAndClosesWhenTheUploadEnds) {
  PhotoOnScreen screen;
  auto& [folder, photo, engine, ui] = screen;
  ASSERT_TRUE(test::OpenNotHappyDialog(ui));
  ASSERT_TRUE(ui.Click("Send photo", kNotHappyDialog));
  EXPECT_EQ(engine.starts, 1);
  EXPECT_TRUE(engine.submissionRunning);
  EXPECT_TRUE(engine.IsModalDialogOpen());  // drops and navigation wait meanwhile

  TakeAnimationRequest();
  ui.Frame();
  EXPECT_TRUE(ui.FindItem("Sending...", kNotHappyDialog));
  EXPECT_FALSE(ui.FindItem("Send photo", kNotHappyDialog));
  EXPECT_TRUE(NotHappySpinnerShown());
  // The spinner turns: the frame loop draws on while the upload runs.
  EXPECT_TRUE(TakeAnimationRequest());

  // Nothing in the dialog reacts: neither a second press nor the cross.
  ASSERT_TRUE(ui.Click("Sending...", kNotHappyDialog));
  ASSERT_TRUE(ui.Click(std::string("##CANCELCLOSE") + kNotHappyDialog, kNotHappyDialog));
  ui.Frames(5);
  EXPECT_EQ(engine.starts, 1);
  EXPECT_TRUE(NotHappyDialogOpen());
  EXPECT_TRUE(NotHappySpinnerShown());

  engine.submissionRunning = false;  // the upload thread's last step
  ui.Frame();
  EXPECT_FALSE(NotHappyDialogOpen());
  ui.Frame();
  EXPECT_FALSE(test::ScreenHarness::WindowShown(kNotHappyDialog));
  EXPECT_FALSE(NotHappySpinnerShown());

  // Opened again, it offers "Send photo" and stays open: the upload that
  // closed it is over.
  ASSERT_TRUE(test::OpenNotHappyDialog(ui));
  ui.Frames(3);
  EXPECT_TRUE(NotHappyDialogOpen());
  EXPECT_TRUE(ui.FindItem("Send photo", kNotHappyDialog));
  EXPECT_EQ(ui.StackFailures(), 0);
}

// Escape closes the dialog as its cross does, but not while the photo is
// being sent, when the cross does nothing either.
TEST(NotHappyDialog, EscapeClosesItUnlessThePhotoIsBeingSent) {
  PhotoOnScreen screen;
  auto& [folder, photo, engine, ui] = screen;
  ASSERT_TRUE(test::OpenNotHappyDialog(ui));
  ui.PressKey(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(NotHappyDialogOpen());
  EXPECT_EQ(engine.starts, 0);

  ASSERT_TRUE(test::OpenNotHappyDialog(ui));
  ASSERT_TRUE(ui.Click("Send photo", kNotHappyDialog));
  ui.PressKey(SDL_SCANCODE_ESCAPE);
  ui.Frames(2);
  EXPECT_TRUE(NotHappyDialogOpen());
  engine.submissionRunning = false;
  ui.Frames(2);
  EXPECT_FALSE(NotHappyDialogOpen());
  EXPECT_EQ(ui.StackFailures(), 0);
}

// An upload that ends before the dialog's next frame (a host that is never
// contacted fails at once) still closes it.
TEST(NotHappyDialog, AnUploadThatEndsWithinItsFrameClosesTheDialog) {
  PhotoOnScreen screen;
  auto& [folder, photo, engine, ui] = screen;
  ASSERT_TRUE(test::OpenNotHappyDialog(ui));
  ui.Frame([&] {
    engine.DrawMainWindow(ui.options().width, ui.options().height);
    engine.submissionRunning = false;  // ended before the next frame begins
  });
  ASSERT_TRUE(ui.Click("Send photo", kNotHappyDialog));
  EXPECT_EQ(engine.starts, 1);
  ui.Frame();
  EXPECT_FALSE(NotHappyDialogOpen());
}

// The progress dialog, opened while the photo is processed, takes the place
// of the sending dialog; the upload's end meanwhile must not close the
// dialog when the user opens it again.
TEST(NotHappyDialog, ReplacedWhileSendingItOpensAgainUntouchedByTheUploadsEnd) {
  PhotoOnScreen screen;
  auto& [folder, photo, engine, ui] = screen;
  ASSERT_TRUE(test::OpenNotHappyDialog(ui));
  ASSERT_TRUE(ui.Click("Send photo", kNotHappyDialog));
  engine.processingRunning = true;
  ui.Frames(2);
  ASSERT_FALSE(NotHappyDialogOpen());
  engine.submissionRunning = false;
  engine.processingRunning = false;
  ui.Frames(2);

  ASSERT_TRUE(test::OpenNotHappyDialog(ui));
  ui.Frames(3);
  EXPECT_TRUE(NotHappyDialogOpen());
}

// When nothing starts, the dialog closes at once and a toast says why; it
// never waits for an upload that does not exist.
TEST(NotHappyDialog, NothingStartedClosesItAtOnceWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(DialogEngine&)> prepare;
    std::string text;
  };
  const Case cases[] = {
      {"the thread cannot start", [](DialogEngine&) {},
       std::make_error_code(std::errc::resource_unavailable_try_again).message()},
      // The photo under the dialog gone (nothing on screen lets that happen,
      // but the copy is taken only now).
      {"no photo", [](DialogEngine& engine) { engine.imageHandler.image = OwnedImage(); }, "Encoding Failed"},
  };
  for (const Case& c : cases) {
    PhotoOnScreen screen;
    auto& [folder, photo, engine, ui] = screen;
    engine.start = DialogEngine::Start::kNoThread;
    ASSERT_TRUE(test::OpenNotHappyDialog(ui)) << c.name;
    c.prepare(engine);
    ASSERT_TRUE(ui.Click("Send photo", kNotHappyDialog)) << c.name;
    EXPECT_FALSE(NotHappyDialogOpen()) << c.name;
    EXPECT_FALSE(engine.submissionRunning) << c.name;
    EXPECT_TRUE(engine.auxiliaryThreads.empty()) << c.name;
    ui.Frames(2);
    EXPECT_FALSE(NotHappySpinnerShown()) << c.name;
    const auto toasts = engine.toasts.Snapshot();
    ASSERT_EQ(toasts.size(), 1u) << c.name;
    EXPECT_EQ(toasts[0].kind, kToastError) << c.name;
    EXPECT_EQ(toasts[0].title, "Lumevo Tarsel Error: Can't upload file") << c.name;
    EXPECT_EQ(toasts[0].text, c.text) << c.name;
    EXPECT_EQ(ui.StackFailures(), 0) << c.name;
  }
}

}  // namespace
}  // namespace tarsel
