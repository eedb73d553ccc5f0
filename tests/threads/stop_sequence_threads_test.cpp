// A stop while the batch thread or a save step still works on the photo: the
// stop is taken at once and the window goes on (no worker starts, predictions
// abort, the engine counts as busy); the photo is freed, and the threads
// joined, only once they are done with it, and only once however many stops
// came meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/photo_engine.h"
#include "test_support/engine_photo.h"
#include "test_support/gate.h"

namespace tarsel {
namespace {

using test::Gate;

// An engine with a photo whose save output is held at `outputGate` on the
// thread of the save step, and which counts its frees and update passes.
class StopTestEngine : public PhotoEngine {
 public:
  StopTestEngine() {
    standalone = true;
    test::GivePhotoWithResult(*this, 8, 8);
  }
  ~StopTestEngine() override {
    outputGate.Open();
    batchGate.Open();
    saveSession.WaitForStep();
    JoinBatchThread(batchQueue.batchThread);
    StopProcessingThread(false);
  }

  bool GetOutputImage(SharedImage&, HostProgressCallback) override {
    outputGate.ArriveAndWait();
    return false;
  }
  bool UpdateImage(bool, HostProgressCallback, bool) override {
    ++passes;
    return true;
  }
  void FreeImageBuffers(bool keepTextures) override {
    ++freed;
    PhotoEngine::FreeImageBuffers(keepTextures);
  }

  // A batch thread in the middle of an entry until `batchGate` opens.
  void StartHeldBatchThread() {
    batchQueue.state = BatchState::kRunning;
    batchQueue.batchThreadActive = true;
    batchQueue.batchThread = std::thread([this] {
      batchGate.ArriveAndWait();
      batchQueue.batchThreadActive.store(false, std::memory_order_release);
    });
  }
  // A save step of the window under way on the save thread, held at the output.
  void StartHeldSaveStep() {
    saveSession.request.step = kSaveStart;
    saveSession.request.confirmed = true;
    saveSession.AdvanceOnFrame(0);
  }

  Gate outputGate;
  Gate batchGate;
  std::atomic<int> freed{0};
  std::atomic<int> passes{0};
};

// Frames of the deferred actions until the stop has ended (at most 10 s).
bool FinishedWithinFrames(StopTestEngine& engine) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    engine.ProcessPendingActions();
    if (!engine.stop.InProgress()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// What the window sees while the stop waits: it is busy, a prediction is
// told to abort, an edit starts no worker, and the photo is still there for
// the thread that works on it.
void ExpectStopWaiting(StopTestEngine& engine) {
  EXPECT_TRUE(engine.stop.InProgress());
  EXPECT_FALSE(engine.stop.Finish());
  EXPECT_EQ(engine.runState, kRunNormal);
  EXPECT_TRUE(engine.IsBusy());
  EXPECT_TRUE(ProgressCallback(&engine, 10.0f));
  engine.predictor.processAgain = true;
  engine.UpdateProcessing();
  EXPECT_EQ(engine.busyCounter, 0);
  EXPECT_EQ(engine.freed, 0);
  EXPECT_TRUE(engine.imageHandler.image.HasPixels());
}

// Once the thread is done: the next frames end the stop, and the photo is
// freed once.
void ExpectStopEnded(StopTestEngine& engine) {
  ASSERT_TRUE(FinishedWithinFrames(engine));
  EXPECT_EQ(engine.freed, 1);
  EXPECT_FALSE(engine.imageHandler.image.HasPixels());
  EXPECT_FALSE(engine.IsBusy());
}

TEST(StopSequence, AStopDuringABatchEntryEndsOnlyWhenTheBatchThreadIsDone) {
  StopTestEngine engine;
  engine.StartHeldBatchThread();
  ASSERT_TRUE(engine.batchGate.WaitForArrivals(1));
  engine.StopProcessing();
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kCancelled);
  ExpectStopWaiting(engine);
  EXPECT_TRUE(engine.batchQueue.batchThread.joinable());

  engine.batchGate.Open();
  ExpectStopEnded(engine);
  EXPECT_FALSE(engine.batchQueue.batchThread.joinable());
  EXPECT_EQ(engine.passes, 0);  // no worker started meanwhile
}

TEST(StopSequence, AStopDuringASaveStepEndsOnlyWhenTheStepIsDone) {
  StopTestEngine engine;
  engine.StartHeldSaveStep();
  ASSERT_TRUE(engine.outputGate.WaitForArrivals(1));
  engine.StopProcessing();
  EXPECT_TRUE(engine.saveSession.request.cancelRequested);  // left to the step under way
  EXPECT_TRUE(engine.saveSession.StepUnderWay());
  ExpectStopWaiting(engine);

  engine.outputGate.Open();
  ExpectStopEnded(engine);
  EXPECT_EQ(engine.saveSession.request.step, kSaveNone);
  EXPECT_FALSE(engine.saveSession.request.confirmed);
}

TEST(StopSequence, StopsAskedForWhileOneWaitsEndWithItOnce) {
  StopTestEngine engine;
  engine.StartHeldBatchThread();
  ASSERT_TRUE(engine.batchGate.WaitForArrivals(1));
  engine.stopRequested = true;  // the progress dialog's "Cancel"
  engine.ProcessPendingActions();
  engine.stopRequested = true;  // and again, a frame later
  engine.ProcessPendingActions();
  EXPECT_FALSE(engine.stopRequested);
  ExpectStopWaiting(engine);

  engine.batchGate.Open();
  ExpectStopEnded(engine);
  engine.ProcessPendingActions();
  EXPECT_TRUE(engine.stop.Finish());  // nothing is left to finish
  EXPECT_EQ(engine.freed, 1);
}

}  // namespace
}  // namespace tarsel
