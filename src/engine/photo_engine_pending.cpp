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

bool PhotoEngine::BatchHasEntries() const { return false; }

void PhotoEngine::AddBatchFile(const std::filesystem::path&) { ReportUnavailable("Batch processing"); }

void PhotoEngine::StartBatchPreviewThread() {}

void PhotoEngine::FreeImageBuffers(bool) {
  resultImage.FreeData();
  imageHandler.ReleaseAll();
  OnImageBuffersFreed();
}

void PhotoEngine::StopProcessing(bool) { CancelSave(); }

void PhotoEngine::SetPortraitScaleMode(int mode) { portraitScaleOverride = mode; }

bool PhotoEngine::GetOutputImage(ImageBuffer&, HostProgressCallback) {
  return ReportUnavailable("Retouching photos");
}

int PhotoEngine::ComputeTileCount() { return predictor.tileCount; }

}  // namespace tarsel
