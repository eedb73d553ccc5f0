// The deferred actions: buttons and dialogs, which run in the middle of
// drawing a frame, only leave requests; the frame loop acts on them here,
// after the frame has been shown.
#include <system_error>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

enum PendingAction : int { kNoAction = 0, kSave = 1, kSaveAs = 2, kOpenDialog = 3 };

}  // namespace

void PhotoEngine::ProcessPendingActions() {
  try {
    if (stopRequested.exchange(false)) StopProcessing();
    stop.Finish();
    // The strip's requests; pendingRemovalPath keeps the removed path.
    if (batchQueue.removalRequested) {
      batchQueue.removalRequested = false;
      batchControl.RemoveEntryAndRestartPreviews(batchQueue.pendingRemovalPath);
    }
    if (batchQueue.clearRequested.exchange(false)) batchControl.Clear();
    // Taken before it runs, so that the operation may ask for another.
    switch (pendingAction.exchange(kNoAction)) {
      case kSave: SaveOutputFile({}, false, false, true, nullptr); break;
      case kSaveAs: SaveOutputFile({}, true, false, false, nullptr); break;
      case kOpenDialog: ShowOpenImagesDialog(); break;
      default: break;
    }
  } catch (const std::system_error& error) {
    // A thread that could not be started (the batch previews after a
    // removal, say) is told, and the window goes on with the list as it is.
    ReportError("Process Image Error", error.what());
  }
  CollectFileDialogAnswer();
}

}  // namespace tarsel
