#include "engine/batch_thread.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/output_names.h"
#include "engine/block_reuse_scope.h"
#include "engine/photo_engine.h"

namespace tarsel {
namespace {

constexpr int kToastDurationMs = 10000;

void FreeWorkImages(PhotoEngine& engine) {
  std::lock_guard lock(engine.imageLock);
  engine.FreeImageBuffers(false);
}

// Sees the save of `entry`'s result to its end: performs its steps when the
// save was left to this thread, else waits for the thread that performs them.
// A batch that was cancelled, interrupted or cleared meanwhile abandons the
// save, and so does one whose entry was taken out of the list: nobody wants
// that file now.
void FinishSave(PhotoEngine& engine, const BatchImage& entry) {
  while (engine.saveSession.request.confirmed) {
    const BatchState state = engine.batchQueue.state;
    if (state != BatchState::kRunning || !engine.batchQueue.Contains(entry)) {
      engine.saveSession.Cancel();
      return;
    }
    if (engine.saveSession.request.stepsOnRequester) {
      engine.SaveImage(false);
    } else {
      std::this_thread::sleep_for(kSaveWaitInterval);
    }
  }
}

// Neither the batch nor the program is being stopped: a failure now is the
// photo's own.
bool RunGoesOn(const PhotoEngine& engine) {
  const int runState = engine.runState;
  return engine.batchQueue.state == BatchState::kRunning && (runState == kRunNormal || runState == kRunApplyFinished);
}

// One waiting entry: load, process, save. False when the run must stop here.
bool ProcessEntry(PhotoEngine& engine, BatchImage& entry, const std::filesystem::path& outputPath) {
  const std::filesystem::path photo = entry.path;
  entry.state = kEntryProcessing;
  FreeWorkImages(engine);
  const bool loaded = engine.LoadImageFile(photo);  // a failure has queued its message; the stop test sees it
  // Refused as the window refuses to open it: never retouched, so never
  // saved, and a resume passes it by. Told without stopping the run, which
  // goes on with the next photo.
  if (loaded && engine.LoadedPhotoTooSmall(true)) {
    entry.state = kEntryNotSaved;
    FreeWorkImages(engine);
    return true;
  }
  engine.RefreshView();
  if (loaded && !engine.UpdateImage(false, nullptr, true) && RunGoesOn(engine)) {
    // The run stops here with the reason, which the step may not have given.
    // The failure may pass (memory, the library): the entry waits again, and
    // a resume retries it.
    if (!engine.errorQueue.ErrorPending()) {
      engine.ReportError("Process Image Error",
                         entry.fileName + " was not processed: the network gave no result for it");
    }
  }
  if (ShouldStopBatch(engine, entry)) return false;
  if (engine.batchQueue.state != BatchState::kRunning) {
    // Stopped just after the test: the entry must not stay marked as under way.
    entry.state = kEntryWaiting;
    return false;
  }

  entry.state = kEntryProcessed;
  engine.lastSaveSucceeded = false;  // only this save's outcome may mark the entry saved
  // Taken out of the list while it was processed: its result is not saved.
  // A save refused at once (its file is the photo itself) would be refused
  // again on a resume: the entry stays not saved.
  if (engine.batchQueue.Contains(entry) && !engine.SaveOutputFile(outputPath, false, false, false, nullptr))
    entry.state = kEntryNotSaved;
  FinishSave(engine, entry);
  // A stop that came while the file was written finds it complete: it is
  // this entry's result, and a resume must neither write it again nor ask
  // whether to replace it.
  if (engine.lastSaveSucceeded) entry.state = kEntrySaved;
  if (ShouldStopBatch(engine, entry)) return false;

  entry.state = engine.lastSaveSucceeded ? kEntrySaved : kEntryNotSaved;
  FreeWorkImages(engine);
  return true;
}

// Ends a run that nobody stopped from outside: interrupted when an error is
// pending, complete otherwise. A cancelled, interrupted or cleared batch
// keeps its state and gets no toast.
void FinishRun(PhotoEngine& engine) {
  BatchState running = BatchState::kRunning;
  if (engine.errorQueue.ErrorPending()) {
    if (engine.batchQueue.state.compare_exchange_strong(running, BatchState::kInterrupted))
      engine.ShowToast(kToastDurationMs, kToastWarning, "Batch processing interrupted!", "");
  } else if (engine.batchQueue.state.compare_exchange_strong(running, BatchState::kComplete)) {
    engine.ShowToast(kToastDurationMs, kToastSuccess, "Batch processing complete!", "");
  }
}

}  // namespace

bool MakeBatchOutputFolder(PhotoEngine& engine, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) return true;
  engine.ReportError("Saving Image Error",
                     "Cannot create the output folder " + folder.string() + ": " + error.message());
  return false;
}

std::string BatchStatusText(std::size_t index, std::size_t count) {
  return "Batching in process: " + std::to_string(index + 1) + "/" + std::to_string(count);
}

bool ShouldStopBatch(PhotoEngine& engine, BatchImage& entry) {
  if (engine.batchQueue.state == BatchState::kRunning && !engine.errorQueue.ErrorPending()) return false;
  // An entry that is done with, saved or never to be saved, is not offered
  // again by a resume.
  if (entry.state != kEntryNotSaved && entry.state != kEntrySaved) entry.state = kEntryWaiting;
  return true;
}

void RunBatch(PhotoEngine& engine) {
  BatchQueue& queue = engine.batchQueue;
  const BlockReuseScope reuse(engine);

  const BatchQueue::NamedResults named = queue.NameResults();
  const BatchEntries& entries = named.entries;
  if (entries.empty() || MakeBatchOutputFolder(engine, named.folder)) {
    for (std::size_t i = 0; i < entries.size() && queue.state == BatchState::kRunning; ++i) {
      engine.SetStatusText(BatchStatusText(i, entries.size()));
      BatchImage& entry = *entries[i];
      // An entry removed from the list since the start is not processed.
      if (entry.state != kEntryWaiting || !queue.Contains(entry)) continue;
      if (!ProcessEntry(engine, entry, named.outputs[i])) break;
    }
  }

  FinishRun(engine);
  engine.processingRunning = false;
  engine.SetStatusText("");  // also asks the window to show the end
}

void RunBatchThread(PhotoEngine& engine) {
  // Lowered last, whichever way the run ends: the window reads the editor's
  // photo itself again only after this.
  struct Finished {
    BatchQueue& queue;
    ~Finished() { queue.batchThreadActive.store(false, std::memory_order_release); }
  } finished{engine.batchQueue};
  try {
    RunBatch(engine);
  } catch (const std::exception& exception) {
    engine.ReportError("Exception", std::string("Exception happened in batch processing: ") + exception.what());
    // The entry that was under way is offered again by a resume.
    for (const auto& entry : engine.batchQueue.Snapshot()) {
      const int state = entry->state;
      if (state == kEntryProcessing || state == kEntryProcessed) entry->state = kEntryWaiting;
    }
    BatchState running = BatchState::kRunning;
    engine.batchQueue.state.compare_exchange_strong(running, BatchState::kInterrupted);
    engine.processingRunning = false;
    engine.SetStatusText("");
  }
}

}  // namespace tarsel
