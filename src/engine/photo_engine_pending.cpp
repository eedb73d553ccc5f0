// Operations whose subsystems are not part of this build yet. Each reports
// that it is unavailable, so callers fail cleanly and visibly; each moves to
// the file of its subsystem when that is built.
#include "engine/photo_engine.h"

namespace tarsel {

int PhotoEngine::RunWindow(void*, SDL_Window*) {
  ReportUnavailable("The interactive window");
  return runState;
}

bool PhotoEngine::LoadImageFile(const std::filesystem::path&) { return ReportUnavailable("Opening photos"); }

bool PhotoEngine::OpenFileList(const std::vector<std::filesystem::path>&) { return ReportUnavailable("Opening photos"); }

void PhotoEngine::FreeImageBuffers(bool) { OnImageBuffersFreed(); }

void PhotoEngine::StopProcessing(bool) {}

void PhotoEngine::SetPortraitScaleMode(int mode) { portraitScaleOverride = mode; }

bool PhotoEngine::SaveOutputFile(std::filesystem::path, bool, bool, bool, HostProgressCallback) {
  return ReportUnavailable("Saving photos");
}

int PhotoEngine::ComputeTileCount() { return predictor.tileCount; }

}  // namespace tarsel
