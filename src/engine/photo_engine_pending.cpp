// Operations whose subsystems are not part of this build yet. Each reports
// that it is unavailable, so callers fail cleanly and visibly; each moves to
// the file of its subsystem when that is built.
#include "engine/photo_engine.h"

namespace tarsel {

bool PhotoEngine::Init(int mode) {
  initMode = mode;
  return true;
}

bool PhotoEngine::LoadImageFile(const std::filesystem::path&) { return ReportUnavailable("Opening photos"); }

bool PhotoEngine::OpenFileList(const std::vector<std::filesystem::path>&) { return ReportUnavailable("Opening photos"); }

bool PhotoEngine::LoadInferenceLibraries(void*, void*, int) {
  return ReportUnavailable("The inference library");
}

bool PhotoEngine::LoadModels(int, bool) { return ReportUnavailable("Loading models"); }

void PhotoEngine::FreeImageBuffers(bool) { OnImageBuffersFreed(); }

void PhotoEngine::StopProcessing(bool) {}

void PhotoEngine::SetPortraitScaleMode(int mode) { portraitScaleOverride = mode; }

void PhotoEngine::ShowToast(int, int, const std::string&, const std::string&) {}

bool PhotoEngine::SaveOutputFile(std::filesystem::path, bool, bool, bool, HostProgressCallback) {
  return ReportUnavailable("Saving photos");
}

int PhotoEngine::ComputeTileCount() { return tileCount; }

void PhotoEngine::HandleNavigationKeys() {}

void PhotoEngine::ProcessPendingActions() {}

void PhotoEngine::SaveImage(bool) {
  // Without the save steps a confirmed save could never finish: end it.
  saveRequest.step = -1;
  saveRequest.confirmed = false;
  ReportUnavailable("Saving photos");
}

void PhotoEngine::StopProcessingThread(bool cancel) {
  if (cancel) cancelRequested = true;
  if (worker.joinable()) worker.join();
}

}  // namespace tarsel
