#include "batch/batch_thread.h"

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

bool MakeOutputFolder(PhotoEngine& engine, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) return true;
  engine.ReportError("Saving Image Error",
                     "Cannot create the output folder " + folder.string() + ": " + error.message());
  return false;
}

void FreeWorkImages(PhotoEngine& engine) {
  std::lock_guard lock(engine.imageLock);
  engine.FreeImageBuffers(false);
}

// Waits until the save asked for has ended. A batch that was cancelled or
// interrupted meanwhile abandons the save; a cleared one stops waiting.
void WaitForSave(PhotoEngine& engine) {
  while (engine.saveRequest.confirmed) {
    const int state = engine.batchQueue.state;
    if (state == kBatchIdle) return;
    if (state == kBatchInterrupted || state == kBatchCancelled) {
      engine.CancelSave();
      return;
    }
    std::this_thread::sleep_for(kSaveWaitInterval);
  }
}

// One waiting entry: load, process, save. False when the run must stop here.
bool ProcessEntry(PhotoEngine& engine, BatchImage& entry, const std::filesystem::path& outputPath) {
  const std::filesystem::path photo = entry.path;
  entry.state = kEntryProcessing;
  FreeWorkImages(engine);
  engine.LoadImageFile(photo);  // a failure has queued its message; the stop test sees it
  engine.RefreshView();
  engine.UpdateImage(false, nullptr, true);
  if (ShouldStopBatch(engine, entry)) return false;
  if (engine.batchQueue.state != kBatchRunning) {
    // Stopped just after the test: the entry must not stay marked as under way.
    entry.state = kEntryWaiting;
    return false;
  }

  entry.state = kEntryProcessed;
  engine.lastSaveSucceeded = false;  // only this save's outcome may mark the entry saved
  engine.SaveOutputFile(outputPath, false, false, false, nullptr);
  WaitForSave(engine);
  if (ShouldStopBatch(engine, entry)) return false;

  entry.state = engine.lastSaveSucceeded ? kEntrySaved : kEntryNotSaved;
  FreeWorkImages(engine);
  return true;
}

// Ends a run that nobody stopped from outside: interrupted when an error is
// pending, complete otherwise. A cancelled, interrupted or cleared batch
// keeps its state and gets no toast.
void FinishRun(PhotoEngine& engine) {
  int running = kBatchRunning;
  if (engine.errorPending) {
    if (engine.batchQueue.state.compare_exchange_strong(running, kBatchInterrupted))
      engine.ShowToast(kToastDurationMs, kToastWarning, "Batch processing interrupted!", "");
  } else if (engine.batchQueue.state.compare_exchange_strong(running, kBatchComplete)) {
    engine.ShowToast(kToastDurationMs, kToastSuccess, "Batch processing complete!", "");
  }
}

}  // namespace

std::string BatchStatusText(std::size_t index, std::size_t count) {
  return "Batching in process: " + std::to_string(index + 1) + "/" + std::to_string(count);
}

bool ShouldStopBatch(PhotoEngine& engine, BatchImage& entry) {
  if (engine.batchQueue.state == kBatchRunning && !engine.errorPending) return false;
  if (entry.state != kEntryNotSaved) entry.state = kEntryWaiting;
  return true;
}

void RunBatch(PhotoEngine& engine) {
  BatchQueue& queue = engine.batchQueue;
  queue.state = kBatchRunning;
  const BlockReuseScope reuse(engine);

  const BatchEntries entries = queue.Snapshot();
  std::vector<std::filesystem::path> photos;
  photos.reserve(entries.size());
  for (const auto& entry : entries) photos.push_back(entry->path);
  const std::filesystem::path folder = queue.EnsureOutputFolder();
  const auto outputs = AssignOutputPaths(photos, folder, queue.GetExtensionMap());

  if (entries.empty() || MakeOutputFolder(engine, folder)) {
    for (std::size_t i = 0; i < entries.size() && queue.state == kBatchRunning; ++i) {
      engine.SetStatusText(BatchStatusText(i, entries.size()));
      BatchImage& entry = *entries[i];
      // An entry removed from the list since the start is not processed.
      if (entry.state != kEntryWaiting || !queue.Contains(entry)) continue;
      if (!ProcessEntry(engine, entry, outputs[i])) break;
    }
  }

  FinishRun(engine);
  engine.processingRunning = false;
  engine.SetStatusText("");  // also asks the window to show the end
}

void RunBatchThread(PhotoEngine& engine) {
  try {
    RunBatch(engine);
  } catch (const std::exception& exception) {
    engine.ReportError("Exception", std::string("Exception happened in batch processing: ") + exception.what());
    // The entry that was under way is offered again by a resume.
    for (const auto& entry : engine.batchQueue.Snapshot()) {
      const int state = entry->state;
      if (state == kEntryProcessing || state == kEntryProcessed) entry->state = kEntryWaiting;
    }
    int running = kBatchRunning;
    engine.batchQueue.state.compare_exchange_strong(running, kBatchInterrupted);
    engine.processingRunning = false;
    engine.SetStatusText("");
  }
}

}  // namespace tarsel
