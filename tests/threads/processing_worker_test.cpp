// The processing worker's loop, start and stop, with the update step
// replaced by a scripted one that the test holds at known points.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include "engine/photo_engine.h"
#include "test_support/gate.h"

namespace tarsel {
namespace {

using test::Gate;

// An engine whose update step runs `pass` with the number of the pass (from
// 1) on the worker thread.
class ScriptedEngine : public PhotoEngine {
 public:
  ScriptedEngine() {
    standalone = true;
    SetPhoto();
  }
  // A photo as SetDisplayImage leaves it: loaded, and taken over as the input.
  void SetPhoto() {
    imageHandler.image.Allocate(4, 4, 3);
    inputImage = imageHandler.image;
  }
  ~ScriptedEngine() override { StopProcessingThread(false); }

  bool UpdateImage(bool applyToDisplay, HostProgressCallback, bool force) override {
    EXPECT_TRUE(applyToDisplay);
    EXPECT_TRUE(force);
    const int number = ++passes;
    return pass ? pass(number) : true;
  }
  void FreeImageBuffers(bool keepTextures) override {
    ++freed;
    PhotoEngine::FreeImageBuffers(keepTextures);
  }

  std::function<bool(int)> pass;
  std::atomic<int> passes{0};
  std::atomic<int> freed{0};
};

TEST(ProcessingWorker, StartNeedsAPhotoAndNoCountedWorker) {
  ScriptedEngine engine;
  engine.imageHandler.image = OwnedImage();
  engine.inputImage = ImageBuffer();
  engine.StartProcessingThread(true);
  engine.StopProcessingThread(false);
  EXPECT_EQ(engine.passes, 0);
  EXPECT_FALSE(engine.processingRunning);

  engine.SetPhoto();
  engine.busyCounter = 1;  // a worker that has not ended yet
  engine.StartProcessingThread(true);
  engine.StopProcessingThread(false);
  EXPECT_EQ(engine.passes, 0);
  engine.busyCounter = 0;

  engine.StartProcessingThread(false);
  engine.StopProcessingThread(false);
  EXPECT_EQ(engine.passes, 1);
  EXPECT_EQ(engine.busyCounter, 0);
}

TEST(ProcessingWorker, RerunRequestsDuringAPassGiveExactlyOneMorePass) {
  ScriptedEngine engine;
  Gate firstPass;
  engine.pass = [&](int number) {
    if (number == 1) firstPass.ArriveAndWait();
    return true;
  };
  engine.predictor.processAgain = true;  // a request from before the start is consumed by the first pass
  engine.StartProcessingThread(true);
  EXPECT_TRUE(engine.processingRunning);
  ASSERT_TRUE(firstPass.WaitForArrivals(1));
  EXPECT_FALSE(engine.predictor.processAgain);
  EXPECT_EQ(engine.busyCounter, 1);
  engine.predictor.processAgain = true;
  engine.predictor.processAgain = true;
  firstPass.Open();
  engine.StopProcessingThread(false);
  EXPECT_EQ(engine.passes, 2);
  EXPECT_EQ(engine.busyCounter, 0);
  EXPECT_FALSE(engine.processingRunning);
}

TEST(ProcessingWorker, ANewPhotoTilingOrFailureEndsTheWorkerAfterItsPass) {
  const struct {
    const char* name;
    std::function<bool(ScriptedEngine&)> duringPass;  // returns the pass's result
  } cases[] = {
      {"image changed",
       [](ScriptedEngine& e) {
         e.predictor.imageDirty = true;
         return true;
       }},
      {"tile count changed",
       [](ScriptedEngine& e) {
         e.predictor.tileCount = 7;
         return true;
       }},
      {"update step failed", [](ScriptedEngine&) { return false; }},
  };
  for (const auto& c : cases) {
    ScriptedEngine engine;
    engine.pass = [&](int) {
      engine.predictor.processAgain = true;  // would give another pass if the worker went on
      return c.duringPass(engine);
    };
    engine.StartProcessingThread(false);
    engine.StopProcessingThread(false);
    EXPECT_EQ(engine.passes, 1) << c.name;
    EXPECT_EQ(engine.busyCounter, 0) << c.name;
  }
}

TEST(ProcessingWorker, AnExceptionIsReportedAndTheCounterStillReturns) {
  ScriptedEngine engine;
  engine.pass = [](int) -> bool { throw std::runtime_error("network exploded"); };
  engine.StartProcessingThread(true);
  engine.StopProcessingThread(false);
  EXPECT_EQ(engine.busyCounter, 0);
  EXPECT_FALSE(engine.processingRunning);
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Process Image Error");
  EXPECT_EQ(error.text, "network exploded");

  engine.pass = nullptr;  // the next start is not refused
  engine.StartProcessingThread(false);
  engine.StopProcessingThread(false);
  EXPECT_EQ(engine.passes, 2);
}

TEST(ProcessingWorker, StartInvalidatesTheResultOnlyWhenAPredictionIsDue) {
  ScriptedEngine engine;
  engine.predictor.tileCount = 4;
  engine.predictor.lastPredictionTileCount = 4;
  engine.predictor.resultValid = true;
  engine.StartProcessingThread(false);
  engine.StopProcessingThread(false);
  EXPECT_TRUE(engine.predictor.resultValid);

  engine.predictor.tileCount = 8;
  engine.StartProcessingThread(false);
  engine.StopProcessingThread(false);
  EXPECT_FALSE(engine.predictor.resultValid);

  engine.predictor.tileCount = 4;
  engine.predictor.resultValid = true;
  engine.predictor.imageDirty = true;
  engine.StartProcessingThread(false);
  engine.StopProcessingThread(false);
  EXPECT_FALSE(engine.predictor.resultValid);
}

// A prediction as the inference library runs it: progress calls until the
// callback asks it to stop.
bool PredictUntilAborted(PhotoEngine& engine, Gate& started) {
  started.Open();
  for (int step = 0;; ++step) {
    if (ProgressCallback(&engine, static_cast<float>(step % 100))) return false;
    std::this_thread::yield();
  }
}

TEST(ProcessingWorker, ACancellingStopAbortsThePredictionAndLowersTheFlag) {
  ScriptedEngine engine;
  Gate started;
  engine.pass = [&](int) { return PredictUntilAborted(engine, started); };
  engine.StartProcessingThread(true);
  ASSERT_TRUE(started.WaitUntilOpen());
  engine.StopProcessingThread(true);
  EXPECT_EQ(engine.passes, 1);
  EXPECT_EQ(engine.busyCounter, 0);
  EXPECT_FALSE(engine.predictor.cancelRequested);

  // Without a worker, a cancelling stop leaves the flag lowered.
  engine.StopProcessingThread(true);
  EXPECT_FALSE(engine.predictor.cancelRequested);
}

TEST(ProcessingWorker, StopProcessingCancelsTheWorkerAndFreesThePhoto) {
  ScriptedEngine engine;
  Gate started;
  engine.pass = [&](int) {
    const bool result = PredictUntilAborted(engine, started);
    // While stopping, the library is asked to abort even without the cancel flag.
    EXPECT_EQ(engine.runState, kRunStopping);
    EXPECT_TRUE(ProgressCallback(&engine, 50.0f));
    return result;
  };
  engine.StartProcessingThread(true);
  ASSERT_TRUE(started.WaitUntilOpen());
  engine.StopProcessing();
  EXPECT_EQ(engine.busyCounter, 0);
  EXPECT_EQ(engine.runState, kRunNormal);
  EXPECT_FALSE(engine.processingRunning);
  EXPECT_EQ(engine.freed, 1);
  EXPECT_FALSE(engine.inputImage.HasPixels());
}

TEST(ProcessingWorker, StopProcessingOfAHostedEngineOnlyMarksItStopped) {
  ScriptedEngine engine;
  engine.standalone = false;
  engine.processingRunning = true;
  engine.StopProcessing();
  EXPECT_EQ(engine.runState, kRunStopped);
  EXPECT_FALSE(engine.processingRunning);
  EXPECT_EQ(engine.freed, 0);
}

TEST(ProcessingWorker, TheEngineWaitsForARunningWorkerWithoutCancelling) {
  Gate started;
  std::atomic<bool> stopWaited{false}, cancelledSeen{false};
  {
    ScriptedEngine engine;
    engine.pass = [&](int) {
      started.ArriveAndWait();
      // The pass goes on once the stop waits for it: the stop holds the
      // worker's lock, its cancel flag raised or not, only to join.
      stopWaited = test::WaitUntilHeldElsewhere(engine.workerMutex);
      cancelledSeen = engine.predictor.cancelRequested.load();
      return true;
    };
    engine.StartProcessingThread(false);
    ASSERT_TRUE(started.WaitForArrivals(1));
    started.Open();  // the start has let go of the worker's lock
    engine.StopProcessingThread(false);  // as the destructor and FreeImageBuffers do
    EXPECT_EQ(engine.passes, 1);
  }
  EXPECT_TRUE(stopWaited);
  EXPECT_FALSE(cancelledSeen);
}

TEST(ProcessingWorker, OnlyOneWorkerRunsWhileStartsRepeat) {
  ScriptedEngine engine;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  engine.pass = [&](int) {
    if (++inside > 1) ++overlaps;
    std::this_thread::yield();
    --inside;
    return true;
  };
  for (int i = 0; i < 200; ++i) {
    engine.predictor.processAgain = true;
    engine.StartProcessingThread(false);  // refused while the previous worker counts
  }
  engine.StopProcessingThread(false);
  EXPECT_EQ(overlaps, 0);
  EXPECT_GE(engine.passes, 1);
  EXPECT_EQ(engine.busyCounter, 0);
}

}  // namespace
}  // namespace tarsel
