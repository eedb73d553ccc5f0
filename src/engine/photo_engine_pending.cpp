// Operations whose subsystems are not part of this build yet. Each reports
// that it is unavailable, so callers fail cleanly and visibly; each moves to
// the file of its subsystem when that is built.
#include "engine/photo_engine.h"

namespace tarsel {

int PhotoEngine::RunWindow(void*, SDL_Window*) {
  ReportUnavailable("The interactive window");
  return runState;
}

bool PhotoEngine::Init(int mode) {
  initMode = mode;
  return true;
}

// The display side is not built: a loaded photo is only handed to the hook
// that ends the real operation.
bool PhotoEngine::SetDisplayImage(ImageBuffer&) { return OnImageBuffersReady(); }

void PhotoEngine::RefreshView() {}

void PhotoEngine::UpdateWindowTitle() {}

bool PhotoEngine::BatchHasEntries() const { return false; }

void PhotoEngine::AddBatchFile(const std::filesystem::path&) { ReportUnavailable("Batch processing"); }

void PhotoEngine::StartBatchPreviewThread() {}

bool PhotoEngine::LoadInferenceLibraries(void*, void*, int) {
  return ReportUnavailable("The inference library");
}

bool PhotoEngine::LoadModels(int, bool) { return ReportUnavailable("Loading models"); }

void PhotoEngine::FreeImageBuffers(bool) {
  resultImage.FreeData();
  imageHandler.ReleaseAll();
  OnImageBuffersFreed();
}

void PhotoEngine::StopProcessing(bool) { CancelSave(); }

void PhotoEngine::SetPortraitScaleMode(int mode) { portraitScaleOverride = mode; }

void PhotoEngine::ShowToast(int, int, const std::string&, const std::string&) {}

bool PhotoEngine::GetOutputImage(ImageBuffer&, HostProgressCallback) {
  return ReportUnavailable("Retouching photos");
}

int PhotoEngine::ComputeTileCount() { return tileCount; }

}  // namespace tarsel
