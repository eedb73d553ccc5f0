// The processing worker: one thread at a time runs the tool's update step
// for the GUI, repeating it while edits keep arriving, and the inference
// library polls it for cancellation through the progress callback.
#include <exception>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

// The worker's body. It owns one count of the busy counter and gives it back
// as its very last touch of the engine, whatever happened.
void ProcessingThreadMain(PhotoEngine* engine) {
  bool failed = true;
  try {
    for (;;) {
      engine->predictor.processAgain = false;
      failed = !engine->UpdateImage(true, {}, true);
      engine->processingRunning = false;
      // A new photo or tiling is for a new worker, which predicts afresh.
      if (failed || engine->PredictionOutdated()) break;
      if (!engine->predictor.processAgain) break;
    }
  } catch (const std::exception& e) {
    engine->processingRunning = false;
    engine->ReportError("Process Image Error", e.what());
  } catch (...) {
    engine->processingRunning = false;
    engine->ReportError("Process Image Error", "Unknown error while processing the image");
  }
  // Before the count goes back: the trigger reads it once the worker is done.
  engine->predictor.updateFailed = failed;
  engine->busyCounter.fetch_sub(1);
  engine->RequestRedraw();  // the window shows the end of the work
}

}  // namespace

void PhotoEngine::StartProcessingThread(bool markRunning) {
  if (!inputImage.HasPixels()) return;
  if (busyCounter.load() > 0) return;

  std::lock_guard lock(workerMutex);
  if (worker.joinable()) worker.join();  // it has ended: the counter is 0
  if (markRunning) processingRunning = true;
  if (PredictionOutdated()) predictor.resultValid = false;
  busyCounter.fetch_add(1);
  try {
    worker = std::thread(ProcessingThreadMain, this);
  } catch (...) {
    // No worker will ever give the count back: without this every later
    // start would be refused.
    busyCounter.fetch_sub(1);
    if (markRunning) processingRunning = false;
    throw;
  }
}

void PhotoEngine::StopProcessingThread(bool cancel) {
  if (cancel) predictor.cancelRequested = true;
  // The cancel flag lives only until the join: lowered on every way out.
  struct LowerCancel {
    PhotoEngine& engine;
    ~LowerCancel() { engine.predictor.cancelRequested = false; }
  } lowerCancel{*this};
  std::lock_guard lock(workerMutex);
  if (worker.joinable()) worker.join();  // from the worker itself: resource_deadlock_would_occur
}

void PhotoEngine::StopProcessing() {
  runState = kRunStopping;
  saveSession.Cancel();
  processingRunning = false;
  toasts.Clear();
  if (!standalone) {
    runState = kRunStopped;
    return;
  }
  // The rest waits for the threads that work on the photo, without holding
  // up the window: a batch or save step under way ends at its next check,
  // or when its encoder is done.
  stop.Begin();
  batchControl.EndRun();
  stop.Finish();
  runState = kRunNormal;
}

bool PhotoEngine::PredictionOutdated() const {
  return predictor.imageDirty || predictor.tileCount != predictor.lastPredictionTileCount;
}

bool PhotoEngine::IsBusy() const {
  // The update step that a save runs lowers the running flag; the save is
  // still under way, so is a stop.
  return processingRunning || CurrentBatchState() == BatchState::kRunning || saveSession.request.confirmed || stop.InProgress();
}

bool ProgressCallback(void* user, float percent) {
  if (user == nullptr) return false;
  PhotoEngine& engine = *static_cast<PhotoEngine*>(user);
  engine.progress = PredictionProgress(percent);
  // exchange: the request is answered once, and a new one made meanwhile is
  // not lost.
  if (engine.predictor.cancelRequested.exchange(false)) return true;
  if (const HostProgressCallback host = engine.hostProgressCallback.Get()) host(&engine, percent * 0.98f + 1.0f);
  const int runState = engine.runState;
  const bool running = runState == kRunNormal || runState == kRunApplyFinished || runState == kRunApplyWhileBusy;
  return !running || engine.CurrentBatchState() == BatchState::kInterrupted || engine.stop.InProgress();
}

}  // namespace tarsel
