#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "engine/block_reuse_scope.h"
#include "engine/photo_engine.h"
#include "test_support/photo_copy_engine.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

using test::PhotoLayout;
using test::TestPhoto;

class SavingPhotos : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Open("photo.jpg")); }

  bool Open(const std::string& name, const TestPhoto& photo = TestPhoto()) {
    test::WriteTestPhoto(folder / name, photo);
    return engine.LoadImageFile(folder / name);
  }

  // Performs steps until the save is closed; the number of calls made.
  int RunSteps() {
    int calls = 0;
    while (engine.saveSession.request.confirmed && calls < 10) {
      engine.SaveImage(false);
      ++calls;
    }
    return calls;
  }

  void ExpectFailure(const std::string& text) {
    EXPECT_EQ(engine.saveSession.request.step, kSaveNone);
    EXPECT_FALSE(engine.saveSession.request.confirmed);
    EXPECT_FALSE(engine.lastSaveSucceeded);
    EXPECT_FALSE(engine.processingRunning);
    EXPECT_FLOAT_EQ(engine.progress, -0.25f);
    EXPECT_EQ(engine.StatusText(), "");
    EXPECT_EQ(engine.imageHandler.output->data, nullptr);
    EXPECT_EQ(engine.imageHandler.outputBitmap, nullptr);
    const auto error = engine.errorQueue.Take();
    EXPECT_EQ(error.text, text);
  }

  test::ScratchFolder folder{"save"};
  test::PhotoCopyEngine engine;
};

TEST_F(SavingPhotos, EachStepAdvancesAndTheLastOneWritesAndCloses) {
  engine.SetStatusText("Batching in process: 1/3");
  ASSERT_TRUE(engine.SaveOutputFile(folder / "out.jpg", false, false, false, nullptr));
  EXPECT_TRUE(engine.saveSession.request.confirmed);
  EXPECT_TRUE(engine.processingRunning);
  EXPECT_EQ(engine.saveSession.request.step, kSaveStart);

  const float expectedProgress[] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (int call = 0; call < 4; ++call) {
    engine.SaveImage(false);
    EXPECT_FLOAT_EQ(engine.progress, expectedProgress[call]) << call;
    if (call == 0) {
      EXPECT_EQ(engine.StatusText(), "Saving... Batching in process: 1/3");
    }
    EXPECT_EQ(fs::exists(folder / "out.jpg"), call == 3) << call;
  }
  EXPECT_EQ(engine.saveSession.request.step, kSaveNone);
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_TRUE(engine.lastSaveSucceeded);
  EXPECT_FALSE(engine.processingRunning);
  EXPECT_EQ(engine.StatusText(), "");
  EXPECT_EQ(engine.outputRequests, 1);
  EXPECT_EQ(engine.errorQueue.Take().text, "");

  engine.SaveImage(false);  // nothing pending: nothing changes
  EXPECT_FLOAT_EQ(engine.progress, 1.0f);
  EXPECT_EQ(test::ReadSavedPhoto(folder / "out.jpg").width, 64);
}

TEST_F(SavingPhotos, FailuresReportTheirMessagesAndCloseTheSave) {
  struct Case {
    std::string name;
    fs::path target;
    std::function<void()> arrange;
    std::string text;
  } cases[] = {
      {"no result image", folder / "a.jpg", [&] { engine.resultImage.Release(); },
       "Can't save the image - image data missing. Please check that you have enough RAM available"},
      {"output request fails", folder / "b.jpg", [&] { engine.failOutput = true; },
       "UpdateImage failed\nCan't save the image - Failed to get output image"},
      {"unknown format", folder / "c.xyz", [] {}, "Format is not supported\nImage not saved - Failed to prepare image for saving"},
      {"missing folder", folder / "none" / "d.jpg", [] {},
       "Cannot write " + (folder / "none" / "d.jpg").string() +
           ": No such file or directory\nImage not saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Open("photo.jpg"));
    engine.failOutput = false;
    const int requestsBefore = engine.outputRequests;
    c.arrange();
    engine.SaveOutputFile(c.target, false, false, false, nullptr);
    RunSteps();
    ExpectFailure(c.text);
    EXPECT_FALSE(fs::exists(c.target));
    // Without a result there is nothing to ask for.
    EXPECT_EQ(engine.outputRequests - requestsBefore, c.name == "no result image" ? 0 : 1);
  }
}

// Said as it is, not as the output request that could not be met.
TEST_F(SavingPhotos, APhotoTooSmallToRetouchIsNotSavedAndTheUserLearnsWhy) {
  ASSERT_TRUE(Open("tiny.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 4, 2)));
  engine.SaveOutputFile(folder / "tiny_retouched.png", false, false, false, nullptr);
  RunSteps();
  ExpectFailure("The photo tiny.png is too small to retouch (4 × 4 pixels or less)");
  EXPECT_FALSE(fs::exists(folder / "tiny_retouched.png"));
  EXPECT_EQ(engine.outputRequests, 0);
}

TEST_F(SavingPhotos, CancellingLeavesNoPendingStep) {
  engine.SaveOutputFile(folder / "out.jpg", false, false, false, nullptr);
  engine.SaveImage(false);
  ASSERT_NE(engine.imageHandler.output->data, nullptr);
  engine.StopProcessing();
  EXPECT_EQ(engine.saveSession.request.step, kSaveNone);
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_EQ(engine.imageHandler.output->data, nullptr);
  engine.SaveImage(false);
  EXPECT_FALSE(fs::exists(folder / "out.jpg"));
}

// A batch's save is stepped by the batch thread, which cancels it when the
// run stops; the window meanwhile takes the session's lock for a moment to
// read the replace question's path. A cancel that met that moment was lost,
// and the save stayed open with nobody left to step it.
TEST_F(SavingPhotos, ACancelMeetingTheWindowOnTheLockStillEndsTheSave) {
  std::atomic<bool> reading{true};
  std::thread window([&] {
    while (reading) (void)engine.saveSession.ProposedPath();
  });
  int leftOpen = 0;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(engine.SaveOutputFile(folder / "out.jpg", false, false, false, nullptr));
    ASSERT_TRUE(engine.saveSession.request.confirmed);
    engine.saveSession.Cancel();
    if (engine.saveSession.request.confirmed) ++leftOpen;
  }
  reading = false;
  window.join();
  EXPECT_EQ(leftOpen, 0);
  EXPECT_FALSE(fs::exists(folder / "out.jpg"));
}

TEST_F(SavingPhotos, InARunOfPhotosTheNetworkOutputGoesOnceTheSaveHasTheResult) {
  std::vector<float> network(64 * 32 * 4, 0.5f);
  for (const bool run : {false, true}) {
    engine.networkOutput = CorvaneImage{64, 32, 4, network.data()};
    std::optional<BlockReuseScope> photos;
    if (run) photos.emplace(engine);
    ASSERT_TRUE(engine.SaveOutputFile(folder / "out.jpg", false, false, false, nullptr));
    engine.SaveImage(false);  // the result handed to the save
    // A shown photo may be blended again; one of a folder or batch is not.
    EXPECT_EQ(engine.networkOutput.data == nullptr, run) << run;
    RunSteps();
    EXPECT_TRUE(engine.lastSaveSucceeded) << run;
  }
}

TEST_F(SavingPhotos, CommandLineSaveRunsToTheEndAndTellsTheOutcome) {
  int callbacks = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(engine.SaveOutputFile(folder / "cli.png", false, true, false, [&](PhotoEngine*, float) { ++callbacks; }));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "File: " + (folder / "photo.jpg").string() + "\nSize: 64x32\n");
  EXPECT_EQ(callbacks, 1);
  EXPECT_TRUE(fs::exists(folder / "cli.png"));
  EXPECT_FALSE(engine.saveSession.request.confirmed);

  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(engine.SaveOutputFile(folder / "cli.gif", false, true, false, nullptr));
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(engine.lastSaveSucceeded);
}

TEST_F(SavingPhotos, AlphaIsKeptForRgbaPhotosAndInLayerMaskMode) {
  const TestPhoto rgba(FIF_PNG, PhotoLayout::kRgba);
  ASSERT_TRUE(Open("alpha.png", rgba));
  engine.SaveOutputFile(folder / "alpha_out.tif", false, false, false, nullptr);
  RunSteps();
  EXPECT_EQ(test::ReadSavedPhoto(folder / "alpha_out.tif").type, FIT_RGBA16);
  // The result is opaque; the photo's own transparency is what is saved.
  engine.SaveOutputFile(folder / "alpha_out.png", false, false, false, nullptr);
  RunSteps();
  const test::SavedPhoto saved = test::ReadSavedPhoto(folder / "alpha_out.png");
  for (int q = 0; q < 4; ++q) {
    EXPECT_EQ(saved.alphas[q], test::QuadrantAlpha(q % 2 ? rgba.width - 1 : 0, q < 2 ? 0 : rgba.height - 1,
                                                   rgba.width, rgba.height))
        << q;
  }

  ASSERT_TRUE(Open("plain.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb)));
  engine.SaveOutputFile(folder / "plain_out.tif", false, false, false, nullptr);
  RunSteps();
  EXPECT_EQ(test::ReadSavedPhoto(folder / "plain_out.tif").type, FIT_RGB16);
  engine.layerMaskEnabled = true;
  engine.SaveOutputFile(folder / "layer_out.tif", false, false, false, nullptr);
  RunSteps();
  EXPECT_EQ(test::ReadSavedPhoto(folder / "layer_out.tif").type, FIT_RGBA16);
}

TEST_F(SavingPhotos, SaveAsksBeforeReplacingAFile) {
  const fs::path proposed = folder / "photo_retouched.jpg";
  ASSERT_TRUE(engine.SaveOutputFile({}, false, false, true, nullptr));
  EXPECT_FALSE(engine.saveSession.request.confirmationWanted);
  RunSteps();
  ASSERT_TRUE(fs::exists(proposed));
  EXPECT_TRUE(engine.lastSaveSucceeded);

  // The file exists now: "Save As", with the same file chosen, asks.
  test::WriteFile(proposed, "keep me until confirmed");
  engine.saveSession.ContinueSaveAs(proposed);
  EXPECT_TRUE(engine.saveSession.request.confirmationWanted);
  EXPECT_EQ(engine.saveSession.request.proposedPath, proposed);
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_EQ(test::ReadFile(proposed), "keep me until confirmed");

  // The confirmation's "Ok".
  engine.saveSession.request.confirmationWanted = false;
  EXPECT_EQ(engine.saveSession.ProposedPath(), proposed);
  engine.saveSession.ConfirmProposedPath();
  ASSERT_TRUE(engine.SaveOutputFile({}, false, false, false, nullptr));
  RunSteps();
  EXPECT_TRUE(engine.lastSaveSucceeded);
  EXPECT_EQ(test::ReadSavedPhoto(proposed).format, FIF_JPEG);
}

// The command line's folder run: the last step hands the file to a thread
// of its own and the save counts as done; FinishFileWrite then tells, and
// reports, what became of the file, as the step itself would have.
TEST_F(SavingPhotos, AFileWrittenInTheBackgroundIsAccountedForOnceFinished) {
  engine.saveSession.writeFilesInBackground = true;
  EXPECT_TRUE(engine.saveSession.FinishFileWrite());  // none waiting

  const struct {
    fs::path target;
    bool written;
    std::string error;
  } cases[] = {
      {folder / "background.jpg", true, ""},
      {folder / "none" / "background.jpg", false,
       "Cannot write " + (folder / "none" / "background.jpg").string() + ": No such file or directory\nImage not saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    ASSERT_TRUE(engine.SaveOutputFile(c.target, false, false, false, nullptr));
    RunSteps();
    EXPECT_EQ(engine.saveSession.request.step, kSaveNone);
    EXPECT_TRUE(engine.lastSaveSucceeded);  // the steps are done; the file is not yet known
    EXPECT_EQ(engine.saveSession.FinishFileWrite(), c.written);
    EXPECT_EQ(fs::exists(c.target), c.written);
    const auto error = engine.errorQueue.Take();
    EXPECT_EQ(error.text, c.error);
    EXPECT_EQ(error.error, !c.written);
    EXPECT_TRUE(engine.saveSession.FinishFileWrite());  // taken once
  }
  EXPECT_EQ(test::ReadSavedPhoto(folder / "background.jpg").width, 64);
}

// A FIFO, a device or a folder named as the output is refused before the
// question and before any step: nothing takes its place.
TEST_F(SavingPhotos, AnOutputThatIsNoRegularFileIsRefusedBeforeAnything) {
  ASSERT_EQ(mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", folder / "null.jpg");
  fs::create_directory(folder / "folder.jpg");
  for (const char* name : {"fifo.jpg", "null.jpg", "folder.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path target = folder / name;
    engine.saveSession.ContinueSaveAs(target);  // "Save As" with that name chosen
    EXPECT_FALSE(engine.saveSession.request.confirmationWanted);
    EXPECT_FALSE(engine.saveSession.request.confirmed);
    EXPECT_EQ(engine.errorQueue.Take().text, "The output " + target.string() + " is not a regular file");
    EXPECT_FALSE(engine.SaveOutputFile(target, false, true, false, nullptr));  // the command line's way
    EXPECT_EQ(engine.errorQueue.Take().text, "The output " + target.string() + " is not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(folder / "fifo.jpg"));
  EXPECT_TRUE(fs::is_symlink(folder / "null.jpg"));
  EXPECT_TRUE(fs::is_directory(folder / "folder.jpg"));
}

}  // namespace
}  // namespace tarsel
