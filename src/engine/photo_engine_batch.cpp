// The engine's side of batch processing: filling the list, starting the
// batch thread and the batch-preview thread, and thumbnails (what the screens
// do to a batch beyond that is batch_control.cpp).
#include <string>
#include <system_error>
#include <thread>

#include "batch/output_names.h"
#include "engine/batch_previews.h"
#include "engine/batch_thread.h"
#include "engine/photo_engine.h"
#include "imagefiles/color_transform.h"
#include "imagefiles/scaled_loading.h"

namespace tarsel {
namespace {

constexpr int kThumbnailBaseHeight = 132;

}  // namespace

bool PhotoEngine::BatchHasEntries() const { return !batchQueue.Empty(); }

void PhotoEngine::AddBatchFile(const std::filesystem::path& path) { batchQueue.AddFile(path); }

int PhotoEngine::ThumbnailHeight() const { return static_cast<int>(kThumbnailBaseHeight * uiScale); }

void PhotoEngine::StartBatchPreviewThread() {
  batchQueue.JoinPreviewThread();
  batchQueue.stopPreviews = false;
  // The height is fixed here, on the GUI thread that owns the UI scale.
  const int height = ThumbnailHeight();
  batchQueue.previewThread = std::thread([this, height] { LoadBatchPreviews(*this, height); });
}

bool PhotoEngine::LoadThumbnail(BatchImage& entry, int targetHeight) {
  ImageHandler handler;
  bool failed = false;
  std::string message;
  const bool loaded = LoadScaledImage(handler, entry.path, targetHeight, window, failed, message, false);
  // A colour-management problem is told even though the picture loaded; then
  // it stops nothing (a batch goes on).
  if (failed) errorQueue.Report("Load Image Error", message, !loaded);
  if (!loaded) {
    entry.loadFailed = true;
    return false;
  }

  ImageBuffer& image = handler.image;
  if (handler.rgbaTransform != nullptr) {
    std::lock_guard lock(imageLock);
    ColorTransformRgbaParallel(image, image, handler.rgbaTransform.get());
  }
  entry.thumbWidth = image.width;
  entry.thumbHeight = image.height;
  UploadTexture8(image.data, entry.thumbnail, image.width, image.height);
  return true;
}

bool PhotoEngine::StartBatchThread() {
  if (batchQueue.state == BatchState::kRunning && batchQueue.batchThread.joinable()) return false;
  JoinBatchThread(batchQueue.batchThread);
  if (batchQueue.Empty()) return false;
  batchQueue.EnsureOutputFolder();
  // Running from this moment on, so that the frame after the start already
  // shows the batch as busy.
  const BatchState previous = batchQueue.state.exchange(BatchState::kRunning);
  batchQueue.batchThreadActive = true;
  try {
    batchQueue.batchThread = std::thread([this] { RunBatchThread(*this); });
  } catch (...) {
    batchQueue.batchThreadActive = false;
    batchQueue.state = previous;
    throw;
  }
  return true;
}

bool PhotoEngine::HasImage() const {
  return batchQueue.batchThreadActive.load(std::memory_order_acquire) || imageHandler.image.HasPixels();
}

void PhotoEngine::OnStartBatch() {
  if (CurrentBatchState() == BatchState::kRunning || batchQueue.Empty()) return;
  // The run lets the photo in the editor go.
  if (discardQuestion.AskFirst([this] { OnStartBatch(); })) return;
  const BatchQueue::NamedResults named = batchQueue.NameResults();
  if (!MakeBatchOutputFolder(*this, named.folder)) return;
  if (!ExistingResults(named.entries, named.outputs).empty()) {
    // The confirmation's "Ok" starts the batch (BatchControl::StartOrReport).
    saveSession.AskToReplace(named.folder);
    return;
  }
  batchControl.StartOrReport();
}

}  // namespace tarsel
