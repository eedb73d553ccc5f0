// Operations whose subsystems are not part of this build yet. Each reports
// that it is unavailable, so callers fail cleanly and visibly; each moves to
// the file of its subsystem when that is built.
#include "engine/photo_engine.h"

namespace tarsel {

bool PhotoEngine::SaveOutputFile(std::filesystem::path, bool, bool, bool, HostProgressCallback) {
  return ReportUnavailable("Saving photos");
}

void PhotoEngine::HandleNavigationKeys() {}

void PhotoEngine::ShowOpenImagesDialog() { ReportUnavailable("The open dialog"); }

void PhotoEngine::SaveImage(bool) {
  // Without the save steps a confirmed save could never finish: end it.
  saveRequest.step = -1;
  saveRequest.confirmed = false;
  ReportUnavailable("Saving photos");
}

}  // namespace tarsel
