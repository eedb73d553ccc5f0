// Operations whose subsystems are not part of this build yet. Each reports
// that it is unavailable, so callers fail cleanly and visibly; each moves to
// the file of its subsystem when that is built.
#include "engine/photo_engine.h"

namespace tarsel {

int PhotoEngine::RunWindow(void*, SDL_Window*) {
  ReportUnavailable("The interactive window");
  return runState;
}

// The display side is not built: a loaded photo is only handed to the hook
// that ends the real operation.
bool PhotoEngine::SetDisplayImage(ImageBuffer&) { return OnImageBuffersReady(); }

void PhotoEngine::RefreshView() {}

void PhotoEngine::UpdateWindowTitle() {}

void PhotoEngine::FreeImageBuffers(bool) {
  imageHandler.ReleaseAll();
  OnImageBuffersFreed();
}

void PhotoEngine::StopProcessing(bool) { CancelBatch(); }

void PhotoEngine::SetPortraitScaleMode(int mode) { portraitScaleOverride = mode; }

bool PhotoEngine::SaveOutputFile(std::filesystem::path, bool, bool, bool, HostProgressCallback) {
  return ReportUnavailable("Saving photos");
}

int PhotoEngine::ComputeTileCount() { return predictor.tileCount; }

}  // namespace tarsel
