#include "engine/batch_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>

#include "test_support/test_photos.h"
#include "threads/batch_test_engine.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;
using test::BatchTestEngine;
using test::TestPhoto;

// Polls `condition` for up to ten seconds, playing the GUI thread meanwhile.
bool WaitUntil(BatchTestEngine& engine, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<int> EntryStates(const PhotoEngine& engine) {
  std::vector<int> states;
  for (const auto& entry : engine.batchQueue.Snapshot()) states.push_back(entry->state);
  return states;
}

class BatchRunThreads : public ::testing::Test {
 protected:
  fs::path Photo(const std::string& name, FREE_IMAGE_FORMAT format = FIF_JPEG) {
    const fs::path path = photos / name;
    fs::create_directories(path.parent_path());
    test::WriteTestPhoto(path, TestPhoto(format));
    return path;
  }
  fs::path Junk(const std::string& name) {
    const fs::path path = photos / name;
    test::WriteFile(path, "no photo in here");
    return path;
  }
  // Lists the photos as the previews would leave them: listed, not started.
  void List(const std::vector<fs::path>& paths) {
    for (const auto& path : paths) engine.AddBatchFile(path);
    engine.batchQueue.state = BatchState::kListed;
  }
  std::vector<std::string> Statuses() const {
    std::vector<std::string> statuses;
    for (const auto& update : engine.updates) statuses.push_back(update.status);
    return statuses;
  }

  test::ScratchFolder photos{"photos"};
  test::ScratchFolder output{"results"};
  BatchTestEngine engine;
};

TEST_F(BatchRunThreads, EveryWaitingPhotoIsProcessedAndSaved) {
  const fs::path a = Photo("a.jpg"), b = Photo("b.png", FIF_PNG), c = Photo("c.tif", FIF_TIFF);
  List({a, b, c});
  engine.batchQueue.SetOutputFolder(output.path());
  std::atomic<bool> busyDuringRun{true};
  engine.onUpdate = [&](BatchTestEngine& e) { busyDuringRun = busyDuringRun && e.IsBusy(); };
  engine.processingRunning = true;

  engine.RunBatchToTheEnd();

  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntrySaved, kEntrySaved}));
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Batching in process: 1/3", "Batching in process: 2/3",
                                                  "Batching in process: 3/3"}));
  ASSERT_EQ(engine.updates.size(), 3u);
  for (const auto& update : engine.updates) {
    EXPECT_FALSE(update.applyToDisplay);
    EXPECT_TRUE(update.force);
  }
  EXPECT_EQ(engine.updates[1].photo, b);  // each photo was the loaded one while it was processed
  EXPECT_TRUE(busyDuringRun);
  EXPECT_EQ(engine.requestedSaves, (std::vector<fs::path>{output / "a.jpg", output / "b.png", output / "c.tif"}));
  EXPECT_EQ(test::ReadFile(output / "c.tif"), "result of " + c.string());

  const auto toasts = engine.Toasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].text, "Batch processing complete!");
  EXPECT_EQ(toasts[0].kind, 1);
  EXPECT_EQ(toasts[0].durationMs, 10000);
  EXPECT_EQ(toasts[0].title, "");
  EXPECT_EQ(engine.StatusText(), "");
  EXPECT_FALSE(engine.processingRunning);
  EXPECT_FALSE(engine.IsBusy());
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST_F(BatchRunThreads, ResultsGoBesideTheFirstPhotoAndNeverOverwriteEachOther) {
  const fs::path first = Photo("day1/x.jpg"), second = Photo("day2/x.jpg"), third = Photo("day2/X.JPG");
  List({first, second, third});
  engine.RunBatchToTheEnd();

  const fs::path retouched = photos / "day1" / "Retouched";
  EXPECT_EQ(engine.batchQueue.OutputFolder(), retouched);
  EXPECT_EQ(test::ReadFile(retouched / "x.jpg"), "result of " + first.string());
  EXPECT_EQ(test::ReadFile(retouched / "x (2).jpg"), "result of " + second.string());
  EXPECT_EQ(test::ReadFile(retouched / "X (3).JPG"), "result of " + third.string());
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
}

TEST_F(BatchRunThreads, AResumeProcessesOnlyWaitingEntries) {
  List({Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg")});
  engine.batchQueue.SetOutputFolder(output.path());
  auto entries = engine.batchQueue.Snapshot();
  entries[0]->state = kEntrySaved;
  entries[2]->state = kEntryNotSaved;
  engine.batchQueue.state = BatchState::kInterrupted;

  engine.RunBatchToTheEnd();

  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Batching in process: 2/3"}));  // skipped ones count too
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntrySaved, kEntryNotSaved}));
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
}

TEST_F(BatchRunThreads, APhotoThatFailsToLoadInterruptsTheRunAtItself) {
  List({Photo("a.jpg"), Junk("broken.jpg"), Photo("c.jpg")});
  engine.batchQueue.SetOutputFolder(output.path());
  engine.RunBatchToTheEnd();

  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntryWaiting, kEntryWaiting}));
  EXPECT_EQ(engine.batchQueue.state, BatchState::kInterrupted);
  EXPECT_EQ(engine.requestedSaves.size(), 1u);
  const auto toasts = engine.Toasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].text, "Batch processing interrupted!");
  EXPECT_EQ(toasts[0].kind, 2);
  EXPECT_EQ(toasts[0].durationMs, 10000);
  EXPECT_TRUE(engine.errorQueue.ErrorPending());  // shown once the run has ended
  EXPECT_EQ(engine.errorQueue.Peek().title, "Load Image Error");
}

TEST_F(BatchRunThreads, StoppingWhileASaveIsAwaited) {
  struct Case {
    const char* how;
    std::function<void(BatchTestEngine&)> stop;
    BatchState finalState;
    bool saveAbandoned;
  };
  const Case cases[] = {
      {"cancel", [](BatchTestEngine& e) { e.batchControl.Cancel(); }, BatchState::kCancelled, true},
      {"resolution changed", [](BatchTestEngine& e) { e.batchQueue.state = BatchState::kInterrupted; }, BatchState::kInterrupted,
       true},
      {"cleared", [](BatchTestEngine& e) { e.batchControl.Clear(); }, BatchState::kIdle, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    BatchTestEngine local;
    local.AddBatchFile(Photo("a.jpg"));
    local.AddBatchFile(Photo("b.jpg"));
    local.batchQueue.SetOutputFolder(output.path());
    local.holdSaves = true;
    ASSERT_TRUE(local.StartBatchThread());
    ASSERT_TRUE(WaitUntil(local, [&] { return local.saveSession.request.confirmed.load(); }));
    const auto entry = local.batchQueue.EntryAt(0);
    EXPECT_EQ(entry->state, kEntryProcessed);

    c.stop(local);
    if (local.batchQueue.batchThread.joinable()) local.batchQueue.batchThread.join();

    EXPECT_EQ(local.batchQueue.state, c.finalState);
    EXPECT_EQ(entry->state, kEntryWaiting);
    EXPECT_TRUE(local.Toasts().empty());
    EXPECT_EQ(local.updates.size(), 1u);
    EXPECT_EQ(local.StatusText(), "");
    if (c.saveAbandoned) {
      EXPECT_FALSE(local.saveSession.request.confirmed);
      EXPECT_EQ(local.saveSession.request.step, -1);
    }
    // The GUI thread goes on drawing frames: nothing is written any more.
    local.holdSaves = false;
    local.RunFrame();
    EXPECT_FALSE(fs::exists(output.path() / "a.jpg"));
  }
}

TEST_F(BatchRunThreads, RemovingTheEntryBeingSavedCancelsItsSaveAndTheRunGoesOn) {
  const fs::path a = Photo("a.jpg"), b = Photo("b.jpg"), c = Photo("c.jpg");
  List({a, b, c});
  engine.batchQueue.SetOutputFolder(output.path());
  engine.holdSaves = true;
  ASSERT_TRUE(engine.StartBatchThread());
  ASSERT_TRUE(WaitUntil(engine, [&] { return engine.saveSession.request.confirmed.load(); }));

  // The strip's delete button on the entry being saved, as the next frame's
  // deferred actions carry it out.
  engine.batchQueue.pendingRemovalPath = a;
  engine.batchQueue.removalRequested = true;
  engine.ProcessPendingActions();
  EXPECT_FALSE(engine.saveSession.request.confirmed);

  engine.holdSaves = false;
  ASSERT_TRUE(WaitUntil(engine, [&] { return engine.batchQueue.state != BatchState::kRunning; }));
  engine.batchQueue.batchThread.join();
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntrySaved}));
  EXPECT_FALSE(fs::exists(output / "a.jpg"));
  EXPECT_EQ(test::ReadFile(output / "b.jpg"), "result of " + b.string());
  EXPECT_EQ(test::ReadFile(output / "c.jpg"), "result of " + c.string());
}

TEST_F(BatchRunThreads, AWarningDuringTheRunDoesNotInterruptIt) {
  List({Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg")});
  engine.batchQueue.SetOutputFolder(output.path());
  // What a save that could not carry the photo's metadata tells.
  engine.onUpdate = [](BatchTestEngine& e) {
    if (e.StatusText() == "Batching in process: 2/3")
      e.errorQueue.ReportWarning("Saving Image Error", "Failed to store metadata into image");
  };
  engine.RunBatchToTheEnd();
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(EntryStates(engine), std::vector<int>(3, kEntrySaved));
  EXPECT_FALSE(engine.errorQueue.ErrorPending());

  // Once the run has ended the warning is shown, as a warning.
  ShowQueuedMessages(engine);
  const auto toasts = engine.Toasts();
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].text, "Batch processing complete!");
  EXPECT_EQ(toasts[1].kind, kToastWarning);
  EXPECT_EQ(toasts[1].title, "Saving Image Error");
  EXPECT_EQ(toasts[1].text, "Failed to store metadata into image");
}

TEST_F(BatchRunThreads, PhotosAddedDuringARunWaitForTheNextOne) {
  List({Photo("a.jpg"), Photo("b.jpg")});
  engine.batchQueue.SetOutputFolder(output.path());
  const fs::path late = Photo("late.jpg"), later = Photo("later.png", FIF_PNG);
  ASSERT_TRUE(engine.StartBatchThread());
  EXPECT_FALSE(engine.StartBatchThread());  // one run at a time
  // Once the run is under way the GUI thread adds photos and makes their
  // thumbnails at once.
  ASSERT_TRUE(WaitUntil(engine, [&] { return !engine.StatusText().empty(); }));
  engine.AddBatchFile(late);
  engine.AddBatchFile(later);
  engine.StartBatchPreviewThread();
  ASSERT_TRUE(WaitUntil(engine, [&] { return engine.batchQueue.state != BatchState::kRunning; }));
  engine.batchQueue.batchThread.join();
  engine.batchQueue.previewThread.join();

  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntrySaved, kEntryWaiting, kEntryWaiting}));
  for (const auto& entry : engine.batchQueue.Snapshot()) EXPECT_TRUE(entry->HasThumbnail()) << entry->fileName;
  EXPECT_EQ(engine.Toasts().size(), 1u);

  // A complete batch with new photos is resumable, and the resume takes only them.
  engine.AddBatchFile(Photo("last.jpg"));
  EXPECT_EQ(engine.batchQueue.state, BatchState::kInterrupted);
  engine.RunBatchToTheEnd();
  EXPECT_EQ(EntryStates(engine), std::vector<int>(5, kEntrySaved));
  EXPECT_EQ(engine.updates.size(), 5u);
  EXPECT_TRUE(fs::exists(output / "later.png"));
}

TEST_F(BatchRunThreads, ASaveWithoutSuccessMarksItsEntryNotSaved) {
  List({Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg")});
  engine.batchQueue.SetOutputFolder(output.path());
  engine.saveSucceeds = [](const fs::path& path) { return path.filename() != "b.jpg"; };
  engine.RunBatchToTheEnd();
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntryNotSaved, kEntrySaved}));
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_FALSE(fs::exists(output / "b.jpg"));
}

// A save that never gets under way must not pass for the previous save's
// success.
class NeverSavingEngine : public BatchTestEngine {
 public:
  bool SaveOutputFile(fs::path, bool, bool, bool, HostProgressCallback) override { return false; }
};

// A failed update step stops the run at its photo. A failure that may pass
// (memory, the library) leaves the photo waiting, for a resume to retry.
TEST_F(BatchRunThreads, AFailedUpdateStepIsRetriedOnResume) {
  struct Case {
    const char* name;
    fs::path photo;
    std::function<bool(BatchTestEngine&)> failingUpdate;  // the failing photo's update step
    int stateAfterFailure;
    std::string error;
  };
  const Case cases[] = {
      {"not enough memory", Photo("big.jpg"),
       [](BatchTestEngine& e) {
         e.ReportError("Allocation Error", "Not enough RAM to process the image!");
         return false;
       },
       kEntryWaiting, "Not enough RAM to process the image!"},
      {"no result and no word", Photo("quiet.jpg"), [](BatchTestEngine&) { return false; }, kEntryWaiting,
       "quiet.jpg was not processed: the network gave no result for it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchTestEngine local;
    for (const fs::path& photo : {Photo("a.jpg"), c.photo, Photo("c.jpg")}) local.AddBatchFile(photo);
    local.batchQueue.SetOutputFolder(output.path());
    std::atomic<bool> failing{true};
    local.updateResult = [&](BatchTestEngine& e) {
      return e.currentPath.Get() == c.photo && failing ? c.failingUpdate(e) : true;
    };
    local.RunBatchToTheEnd();
    EXPECT_EQ(local.batchQueue.state, BatchState::kInterrupted);
    EXPECT_EQ(EntryStates(local), (std::vector<int>{kEntrySaved, c.stateAfterFailure, kEntryWaiting}));
    EXPECT_EQ(local.errorQueue.Take().text, c.error);
    EXPECT_EQ(local.Toasts().back().text, "Batch processing interrupted!");

    // The cause has passed: a resume retries what waits.
    failing = false;
    local.RunBatchToTheEnd();
    EXPECT_EQ(local.batchQueue.state, BatchState::kComplete);
    EXPECT_EQ(EntryStates(local), (std::vector<int>{kEntrySaved, c.stateAfterFailure == kEntryWaiting ? kEntrySaved
                                                                                                       : kEntryNotSaved,
                                                    kEntrySaved}));
  }
}

// A photo too small for the network to retouch is refused as the window
// refuses to open it: never processed, not saved, and the run goes on with
// the next photo; a resume passes it by.
TEST_F(BatchRunThreads, APhotoTooSmallToRetouchIsNotSavedAndTheRunGoesOn) {
  const fs::path tiny = photos / "tiny.png";
  test::WriteTestPhoto(tiny, TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 4, 3));
  List({Photo("a.jpg"), tiny, Photo("c.jpg")});
  engine.batchQueue.SetOutputFolder(output.path());
  engine.RunBatchToTheEnd();
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntryNotSaved, kEntrySaved}));
  ASSERT_EQ(engine.updates.size(), 2u);
  EXPECT_NE(engine.updates[1].photo, tiny);
  EXPECT_FALSE(fs::exists(output / "tiny.png"));
  EXPECT_EQ(engine.Toasts().back().text, "Batch processing complete!");
  const auto told = engine.errorQueue.Take();
  EXPECT_EQ(told.title, "Load Image Error");
  EXPECT_EQ(told.text, "The photo tiny.png is too small to retouch (4 × 4 pixels or less)");
  EXPECT_FALSE(told.error);  // told, without ending the run as an error would

  engine.batchQueue.state = BatchState::kInterrupted;
  engine.RunBatchToTheEnd();
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntryNotSaved, kEntrySaved}));
  EXPECT_EQ(engine.updates.size(), 2u);
}

// A cancel (or a clear) that comes between the start and the moment the
// thread gets going ends the run: it is not overwritten by the thread, and
// the GUI thread's join does not wait for the whole batch.
TEST_F(BatchRunThreads, ACancelBeforeTheThreadGetsGoingStopsTheRun) {
  const std::vector<fs::path> list{Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg")};
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE(attempt);
    NeverSavingEngine local;  // nothing to wait for, however the run goes
    for (const fs::path& photo : list) local.AddBatchFile(photo);
    local.batchQueue.SetOutputFolder(output.path());
    ASSERT_TRUE(local.StartBatchThread());
    local.batchControl.Cancel();
    EXPECT_EQ(local.batchQueue.state, BatchState::kCancelled);
  }
}

// A waiting photo keeps the name its result was given: after an earlier entry
// was removed it does not take that entry's name and replace its result.
TEST_F(BatchRunThreads, AResultKeepsItsNameWhenAnEarlierEntryIsRemoved) {
  const fs::path first = Photo("day1/x.jpg"), second = Photo("day2/x.jpg"), third = Photo("day3/x.jpg");
  List({first, second, third});
  engine.batchQueue.SetOutputFolder(output.path());
  engine.onUpdate = [&](BatchTestEngine& e) {
    if (e.currentPath.Get() == second) e.batchQueue.state = BatchState::kInterrupted;  // a portrait-scale change, say
  };
  engine.RunBatchToTheEnd();
  ASSERT_EQ(EntryStates(engine), (std::vector<int>{kEntrySaved, kEntryWaiting, kEntryWaiting}));
  ASSERT_EQ(test::ReadFile(output / "x.jpg"), "result of " + first.string());

  engine.batchControl.RemoveEntryAndRestartPreviews(first);
  engine.batchQueue.previewThread.join();
  engine.onUpdate = nullptr;
  engine.RunBatchToTheEnd();
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(test::ReadFile(output / "x.jpg"), "result of " + first.string());
  EXPECT_EQ(test::ReadFile(output / "x (2).jpg"), "result of " + second.string());
  EXPECT_EQ(test::ReadFile(output / "x (3).jpg"), "result of " + third.string());
}

// " Clear List ", then photos of another folder: their results go beside
// them, and the first batch's results stay as they were.
TEST_F(BatchRunThreads, AfterClearingTheListABatchFromAnotherFolderLandsBesideItsPhotos) {
  const fs::path first = Photo("day1/a.jpg"), second = Photo("day2/a.jpg"), third = Photo("day2/b.jpg");
  List({first});
  engine.RunBatchToTheEnd();
  ASSERT_EQ(test::ReadFile(photos / "day1" / "Retouched" / "a.jpg"), "result of " + first.string());

  engine.batchQueue.clearRequested = true;
  engine.ProcessPendingActions();
  ASSERT_TRUE(engine.batchQueue.Empty());
  List({second, third});
  engine.RunBatchToTheEnd();
  EXPECT_EQ(engine.batchQueue.state, BatchState::kComplete);
  EXPECT_EQ(test::ReadFile(photos / "day2" / "Retouched" / "a.jpg"), "result of " + second.string());
  EXPECT_EQ(test::ReadFile(photos / "day2" / "Retouched" / "b.jpg"), "result of " + third.string());
  EXPECT_EQ(test::ReadFile(photos / "day1" / "Retouched" / "a.jpg"), "result of " + first.string());
  EXPECT_FALSE(fs::exists(photos / "day1" / "Retouched" / "b.jpg"));
}


TEST_F(BatchRunThreads, OnlyThisSavesOutcomeMarksAnEntrySaved) {
  NeverSavingEngine local;
  local.AddBatchFile(Photo("a.jpg"));
  local.batchQueue.SetOutputFolder(output.path());
  local.lastSaveSucceeded = true;  // left over from an earlier save
  local.RunBatchToTheEnd();
  EXPECT_EQ(EntryStates(local), (std::vector<int>{kEntryNotSaved}));
}

TEST_F(BatchRunThreads, AnOutputFolderThatCannotBeMadeInterruptsBeforeAnyPhoto) {
  test::WriteFile(output / "taken", "a file where the folder should be");
  List({Photo("a.jpg")});
  engine.batchQueue.SetOutputFolder(output / "taken" / "results");
  engine.RunBatchToTheEnd();
  EXPECT_TRUE(engine.updates.empty());
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntryWaiting}));
  EXPECT_EQ(engine.batchQueue.state, BatchState::kInterrupted);
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Saving Image Error");
  EXPECT_EQ(error.text.rfind("Cannot create the output folder " + (output / "taken" / "results").string(), 0), 0u);
  ASSERT_EQ(engine.Toasts().size(), 1u);
  EXPECT_EQ(engine.Toasts()[0].text, "Batch processing interrupted!");
}

TEST_F(BatchRunThreads, AnExceptionIsReportedAndLeavesTheBatchResumable) {
  List({Photo("a.jpg"), Photo("b.jpg")});
  engine.batchQueue.SetOutputFolder(output.path());
  engine.onUpdate = [](BatchTestEngine&) { throw std::runtime_error("out of tiles"); };
  engine.RunBatchToTheEnd();
  EXPECT_EQ(engine.batchQueue.state, BatchState::kInterrupted);
  EXPECT_EQ(EntryStates(engine), (std::vector<int>{kEntryWaiting, kEntryWaiting}));
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Exception");
  EXPECT_EQ(error.text, "Exception happened in batch processing: out of tiles");
  EXPECT_EQ(engine.StatusText(), "");
}

TEST_F(BatchRunThreads, StartingNeedsAListAndJoinsTheEndedRun) {
  EXPECT_FALSE(engine.StartBatchThread());
  EXPECT_EQ(engine.batchQueue.state, BatchState::kIdle);
  List({Photo("a.jpg")});
  engine.batchQueue.SetOutputFolder(output.path());
  engine.RunBatchToTheEnd();
  engine.batchQueue.batchThread = std::thread([] {});  // an ended run nobody joined
  engine.batchQueue.EntryAt(0)->state = kEntryWaiting;
  engine.RunBatchToTheEnd();
  EXPECT_EQ(engine.updates.size(), 2u);
}

TEST_F(BatchRunThreads, DestroyingTheEngineEndsARunningBatch) {
  auto local = std::make_unique<BatchTestEngine>();
  local->AddBatchFile(Photo("a.jpg"));
  local->AddBatchFile(Photo("b.jpg"));
  local->batchQueue.SetOutputFolder(output.path());
  local->holdSaves = true;
  ASSERT_TRUE(local->StartBatchThread());
  ASSERT_TRUE(WaitUntil(*local, [&] { return local->saveSession.request.confirmed.load(); }));
  const BatchEntries entries = local->batchQueue.Snapshot();
  local.reset();  // must not wait for the save that nobody will finish
  // The save was abandoned, not written, and the run went no further: both
  // photos wait for a resume.
  EXPECT_EQ(entries[0]->state, kEntryWaiting);
  EXPECT_EQ(entries[1]->state, kEntryWaiting);
  EXPECT_TRUE(fs::is_empty(output.path()));
}

// The batch thread calls the tool's operations: it must have ended before any
// part of the tool is taken apart.
class ToolEngine : public BatchTestEngine {
 public:
  explicit ToolEngine(bool& batchOutlivedTheTool) : batchOutlivedTheTool_(batchOutlivedTheTool) {}
  ~ToolEngine() override { batchOutlivedTheTool_ = batchQueue.batchThread.joinable(); }

 private:
  bool& batchOutlivedTheTool_;
};

TEST_F(BatchRunThreads, TheBatchEndsBeforeTheToolIsTakenApart) {
  bool batchOutlivedTheTool = true;
  auto* local = new ToolEngine(batchOutlivedTheTool);
  local->AddBatchFile(Photo("a.jpg"));
  local->batchQueue.SetOutputFolder(output.path());
  local->holdSaves = true;
  ASSERT_TRUE(local->StartBatchThread());
  ASSERT_TRUE(WaitUntil(*local, [&] { return local->saveSession.request.confirmed.load(); }));
  local->DestroyAndDelete(1);  // as main ends the program
  EXPECT_FALSE(batchOutlivedTheTool);
}

}  // namespace
}  // namespace tarsel
