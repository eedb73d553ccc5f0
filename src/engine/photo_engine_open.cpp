// Bringing photos into the editor: one file, a dropped or adjacent photo, and
// the open dialog's list.
#include <thread>

#include "engine/photo_engine.h"
#include "engine/pictures_while_decoding.h"
#include "engine/retouch_limits.h"
#include "imagefiles/photo_probe.h"

namespace tarsel {
namespace {

constexpr const char* kLoadImageError = "Load Image Error";
constexpr int kRefusedOpenToastMs = 3000;

}  // namespace

bool PhotoEngine::LoadImageFile(const std::filesystem::path& path) {
  if (!standalone) return false;
  if (!currentPath.Get().empty()) FreeImageBuffers(false);

  // The window handle is the GUI thread's to read: it may be making the
  // window while a photo loads elsewhere (whose monitor profile is the one
  // last published, whatever the handle).
  const bool onGuiThread = std::this_thread::get_id() == guiThreadId;
  bool failed = false;
  std::string message;
  PicturesWhileDecoding pictures(*this);
  const bool loaded =
      imageHandler.LoadFile(path, onGuiThread ? window : nullptr, true, failed, message, pictures.Watcher());
  // A colour-management problem is told even though the photo loaded; then
  // it stops nothing (a batch goes on).
  if (failed) errorQueue.Report(kLoadImageError, message, !loaded);
  if (!loaded) return false;
  pictures.Finish();
  if (!SetDisplayImage(imageHandler.image)) return false;

  maskWork.Forget();  // its mask is new: full effect everywhere
  currentPath.Set(path);
  // The window belongs to the GUI thread; the batch thread and the command
  // line leave its title alone.
  if (onGuiThread && window != nullptr) UpdateWindowTitle();
  return true;
}

void PhotoEngine::OpenImage(const std::filesystem::path& path) {
  if (SinglePhotoOpenRefused(path) || PhotoFileRefused(path, true)) return;
  // The photo in the editor goes: a mask painted by hand and not saved is
  // asked about first.
  if (discardQuestion.AskFirst([this, path] { OpenImage(path); })) return;
  // Its processing is stopped, not waited for.
  StopProcessingThread(true);
  FreeImageBuffers(false);
  LoadImageFile(path);  // a failure is already queued under its title
  RefreshView();
}

bool PhotoEngine::OpenFileList(const std::vector<std::filesystem::path>& paths) {
  if (!BatchHasEntries() && paths.size() <= 1) {
    // LoadImageFile lets the open photo go first, when there is one.
    if (paths.empty() || SinglePhotoOpenRefused(paths.front()) ||
        PhotoFileRefused(paths.front(), !currentPath.Get().empty()))
      return false;
    if (discardQuestion.AskFirst([this, paths] { OpenFileList(paths); })) return false;
    StopProcessingThread(true);
    if (!LoadImageFile(paths.front())) return false;
    RefreshView();
    return true;
  }
  for (const auto& path : paths) AddBatchFile(path);
  StartBatchPreviewThread();
  return true;
}

bool PhotoEngine::PhotoFileRefused(const std::filesystem::path& path, bool freedFirst) {
  // On a tight machine a large photo may replace another only with the
  // memory of the one it replaces.
  const PhotoProbe probe = ProbePhotoFile(path, freedFirst ? memoryPolicy.OfOpenPhoto() : platform::MemoryToBeFreed{});
  const bool tooSmall = probe.ok && TooSmallToRetouch(probe.width, probe.height);
  if (probe.ok && !tooSmall) return false;
  ReportError(kLoadImageError, tooSmall ? TooSmallToRetouchText(path.filename().string()) : probe.message);
  // Stepping through the folder goes on from the file that was refused.
  imageHandler.path = path;
  return true;
}

bool PhotoEngine::LoadedPhotoTooSmall(bool warningOnly) {
  const ImageBuffer& photo = imageHandler.image;
  if (!photo.HasPixels() || !TooSmallToRetouch(photo.width, photo.height)) return false;
  errorQueue.Report(kLoadImageError, TooSmallToRetouchText(currentPath.Get().filename().string()), !warningOnly);
  return true;
}

bool PhotoEngine::SinglePhotoOpenRefused(const std::filesystem::path& path) {
  // Opening frees the current photo, which a save reads step by step and a
  // submission reads on its thread. A batch may still grow meanwhile.
  const bool saving = saveSession.request.confirmed || saveSession.request.step != kSaveNone || saveSession.request.confirmationWanted ||
                      fileDialog.Saves();
  if (saving) {
    ShowToast(kRefusedOpenToastMs, kToastWarning, "Please wait until the photo is saved", "");
    return true;
  }
  if (submissionRunning) {
    ShowToast(kRefusedOpenToastMs, kToastWarning, "Please wait until the photo is sent", "");
    return true;
  }
  const std::string name = path.filename().string();
  // A stop is letting the photo go, and would let the new one go with it.
  if (stop.InProgress()) {
    ShowToast(kRefusedOpenToastMs, kToastWarning, name + " was not opened: please wait until the work has stopped", "");
    return true;
  }
  // A dialog is about the photo under it ("Ok" of the save confirmation
  // saves that photo's result): its answer comes first. The progress of the
  // photo's processing is no such dialog: the open stops the processing.
  if (DialogAwaitsAnswer() || discardQuestion.Pending()) {
    ShowToast(kRefusedOpenToastMs, kToastWarning, name + " was not opened: please answer the dialog first", "");
    return true;
  }
  return false;
}

}  // namespace tarsel
