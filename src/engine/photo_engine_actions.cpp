// The deferred actions: buttons and dialogs, which run in the middle of
// drawing a frame, only leave requests; the frame loop acts on them here,
// after the frame has been shown.
#include "engine/photo_engine.h"

namespace tarsel {
namespace {

enum PendingAction : int { kNoAction = 0, kSave = 1, kSaveAs = 2, kOpenDialog = 3 };

}  // namespace

void PhotoEngine::ProcessPendingActions() {
  if (stopRequested.exchange(false)) StopProcessing();
  // The strip's requests; pendingRemovalPath keeps the removed path.
  if (batchQueue.removalRequested) {
    RemoveBatchEntryAndRestartPreviews(batchQueue.pendingRemovalPath);
    batchQueue.removalRequested = false;
  }
  if (batchQueue.clearRequested.exchange(false)) ClearBatch();
  // Taken before it runs, so that the operation may ask for another.
  switch (pendingAction.exchange(kNoAction)) {
    case kSave: SaveOutputFile({}, false, false, true, nullptr); break;
    case kSaveAs: SaveOutputFile({}, true, false, false, nullptr); break;
    case kOpenDialog: ShowOpenImagesDialog(); break;
    default: break;
  }
  CollectFileDialogAnswer();
}

}  // namespace tarsel
