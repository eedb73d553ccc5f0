// Bringing photos into the editor: one file, a dropped or adjacent photo, and
// the open dialog's list.
#include <thread>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

constexpr const char* kLoadImageError = "Load Image Error";

}  // namespace

bool PhotoEngine::LoadImageFile(const std::filesystem::path& path) {
  if (!standalone) return false;
  if (!currentPath.Get().empty()) FreeImageBuffers(false);

  bool failed = false;
  std::string message;
  const bool loaded = imageHandler.LoadFile(path, window, true, failed, message);
  // A colour-management problem is told even though the photo loaded; then
  // it stops nothing (a batch goes on).
  if (failed) ReportMessage(kLoadImageError, message, !loaded);
  if (!loaded) return false;
  if (!SetDisplayImage(imageHandler.image)) return false;

  currentPath.Set(path);
  // The window belongs to the GUI thread; the batch thread and the command
  // line leave its title alone.
  if (window != nullptr && std::this_thread::get_id() == guiThreadId) UpdateWindowTitle();
  return true;
}

void PhotoEngine::OpenImage(const std::filesystem::path& path) {
  FreeImageBuffers(false);
  LoadImageFile(path);  // a failure is already queued under its title
  RefreshView();
}

bool PhotoEngine::OpenFileList(const std::vector<std::filesystem::path>& paths) {
  if (!BatchHasEntries() && paths.size() <= 1) {
    if (paths.empty()) return false;
    if (!LoadImageFile(paths.front())) return false;
    RefreshView();
    return true;
  }
  for (const auto& path : paths) AddBatchFile(path);
  StartBatchPreviewThread();
  return true;
}

}  // namespace tarsel
