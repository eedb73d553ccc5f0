// The deferred actions: buttons and dialogs, which run in the middle of
// drawing a frame, only leave requests; the frame loop acts on them here,
// after the frame has been shown.
#include <filesystem>
#include <system_error>

#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::ProcessPendingActions() {
  try {
    if (saveCancelRequested.exchange(false)) saveSession.CancelByUser();
    // What lets the photo go waits for the question when its mask holds the
    // hand's unsaved work.
    if (stopRequested.exchange(false)) discardQuestion.RunOrAsk([this] { StopProcessing(); });
    stop.Finish();
    // The strip's requests; pendingRemovalPath keeps the removed path.
    if (batchQueue.removalRequested) {
      batchQueue.removalRequested = false;
      const std::filesystem::path path = batchQueue.pendingRemovalPath;
      const auto remove = [this, path] { batchControl.RemoveEntryAndRestartPreviews(path); };
      if (path.native() == currentPath.Get().native()) {
        discardQuestion.RunOrAsk(remove);
      } else {
        remove();
      }
    }
    if (batchQueue.clearRequested.exchange(false)) discardQuestion.RunOrAsk([this] { batchControl.Clear(); });
    // Taken before it runs, so that the operation may ask for another.
    switch (pendingAction.exchange(PendingAction::kNone)) {
      case PendingAction::kSave: SaveOutputFile({}, false, false, true, nullptr); break;
      case PendingAction::kSaveAs: SaveOutputFile({}, true, false, false, nullptr); break;
      case PendingAction::kOpenDialog: ShowOpenImagesDialog(); break;
      case PendingAction::kNone: break;
    }
    // The answer given in the frame, or the end of the save it asked for.
    discardQuestion.Follow();
  } catch (const std::system_error& error) {
    // A thread that could not be started (the batch previews after a
    // removal, say) is told, and the window goes on with the list as it is.
    ReportError("Process Image Error", error.what());
  }
  CollectFileDialogAnswer();
  saveSession.TellWhenSavedDespiteCancel();
}

}  // namespace tarsel
