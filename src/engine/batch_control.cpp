#include "engine/batch_control.h"

#include <memory>
#include <string>
#include <system_error>

#include "engine/photo_engine.h"

namespace tarsel {

bool BatchControl::StartOrReport() {
  try {
    return engine_.StartBatchThread();
  } catch (const std::system_error& error) {
    engine_.ReportError("Process Image Error", std::string("The batch could not be started: ") + error.what());
    return false;
  }
}

void BatchControl::StartOver() {
  if (engine_.CurrentBatchState() == BatchState::kRunning) return;
  const BatchEntries entries = engine_.batchQueue.Snapshot();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) (*entry)->state = kEntryWaiting;
  engine_.OnStartBatch();
}

void BatchControl::Cancel() {
  if (engine_.CurrentBatchState() == BatchState::kIdle) return;
  EndRun();
  JoinBatchThread(engine_.batchQueue.batchThread);
}

void BatchControl::EndRun() {
  BatchQueue& queue = engine_.batchQueue;
  const BatchState state = queue.state;
  if (state != BatchState::kIdle && state != BatchState::kListed) queue.state = BatchState::kCancelled;
}

void BatchControl::RemoveEntryAndRestartPreviews(const std::filesystem::path& path) {
  BatchQueue& queue = engine_.batchQueue;
  queue.JoinPreviewThread();
  const std::shared_ptr<BatchImage> removed = queue.RemoveEntry(path);
  if (removed != nullptr) {
    // The batch thread is saving this photo's result, which nobody wants now
    // (the thread itself also sees the entry gone and moves on).
    if (removed->state == kEntryProcessed) engine_.saveSession.Cancel();
    // The batch thread owns the editor's photo while it runs; one that was
    // stopped and is only finishing its entry is waited for.
    if (queue.state != BatchState::kRunning && removed->path.native() == engine_.currentPath.Get().native()) {
      JoinBatchThread(queue.batchThread);
      engine_.FreeImageBuffers(false);
    }
  }
  engine_.StartBatchPreviewThread();
}

void BatchControl::Clear() {
  BatchQueue& queue = engine_.batchQueue;
  queue.Clear();
  queue.state = BatchState::kIdle;
  engine_.FreeImageBuffers(false);
}

}  // namespace tarsel
