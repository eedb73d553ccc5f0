#include "engine/dropped_files.h"

#include "engine/photo_engine.h"
#include "platform/log_file.h"

namespace tarsel {

std::string DroppedFileEnding(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot + 1 == path.size()) return {};
  return path.substr(dot + 1);
}

void OnDropFiles(PhotoEngine& engine, const std::vector<std::filesystem::path>& paths) {
  if (paths.empty()) return;
  const bool toBatch = paths.size() > 1 || engine.CurrentBatchState() != BatchState::kIdle;
  if (!toBatch) {
    const std::filesystem::path& path = paths.front();
    if (path.empty()) return;
    // Exactly "json": a "settings.JSON" is taken for a photo.
    if (DroppedFileEnding(path.string()) == "json") {
      // A file that cannot be read, or is too large to be settings, gives an
      // empty text, which is no JSON.
      engine.SetSettingsJson(ReadTextFile(path));
    } else {
      engine.OpenImage(path);
    }
    return;
  }
  for (const std::filesystem::path& path : paths) {
    if (!path.empty()) engine.AddBatchFile(path);
  }
  // The new entries get their thumbnails.
  engine.StartBatchPreviewThread();
}

}  // namespace tarsel
