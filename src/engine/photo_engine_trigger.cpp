// The per-frame processing trigger: the screens only set flags; here, once
// per frame on the GUI thread, they turn into stopping, restarting or
// starting the one processing worker.
#include <system_error>

#include "engine/photo_engine.h"

namespace tarsel {
void PhotoEngine::Redraw() {
  // Without a photo the edit waits, flag raised, until one is open; so it
  // does while the batch thread, which loads and frees the photos, runs.
  if (batchQueue.batchThreadActive.load(std::memory_order_acquire) || !inputImage.HasPixels()) return;
  if (viewChanged) predictor.processAgain = true;
  viewChanged = false;
  UpdateProcessing();
}

void PhotoEngine::UpdateProcessing() {
  if (predictor.reloadRequested.exchange(false)) {
    StopProcessingThread(true);
    LoadModels(initMode, true);
  }
  const bool changed = predictor.processAgain || PredictionOutdated();
  if (!changed && (predictor.resultValid || predictor.updateFailed)) return;
  // A save composes and converts the result on its own thread, and a stop
  // frees the photo: an edit meanwhile waits for them.
  if (saveSession.request.confirmed || stop.InProgress()) return;
  const BatchState batchState = CurrentBatchState();
  if (batchState == BatchState::kRunning || batchState == BatchState::kInterrupted || batchState == BatchState::kComplete) {
    return;  // the batch thread owns the processing
  }
  // A worker still busy with the old photo or tiling is of no use any more.
  if (PredictionOutdated()) StopProcessingThread(true);
  try {
    StartProcessingThread(false);
  } catch (const std::system_error& e) {
    ReportError("Process Image Error", e.what());
    predictor.updateFailed = true;  // tried again after the next change
  }
}

}  // namespace tarsel
