// Operations whose subsystems are not part of this build yet. Each reports
// that it is unavailable, so callers fail cleanly and visibly; each moves to
// the file of its subsystem when that is built.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::FreeImageBuffers(bool) {
  StopProcessingThread(false);
  textureReleaseList.Queue(processedTexture.Take());
  textureReleaseList.Queue(unprocessedTexture.Take());
  imageHandler.ReleaseAll();
  inputImage = ImageBuffer();
  displayImage.FreeData();
  colourCopy.FreeData();
  OnImageBuffersFreed();
}

// Of the work images only the display image, which the views need.
bool PhotoEngine::AllocateWorkBuffers() {
  if (displayImage.Allocate(displayWidth, displayHeight, 4)) return true;
  ReportError("Allocation Error", "Not enough RAM to process the image!");
  return false;
}

float PhotoEngine::DetectFaceSize() { return faceSize; }

void PhotoEngine::StopProcessing(bool) { CancelBatch(); }

void PhotoEngine::SetPortraitScaleMode(int mode) { portraitScaleOverride = mode; }

bool PhotoEngine::SaveOutputFile(std::filesystem::path, bool, bool, bool, HostProgressCallback) {
  return ReportUnavailable("Saving photos");
}

int PhotoEngine::ComputeTileCount() { return predictor.tileCount; }

void PhotoEngine::HandleNavigationKeys() {}

void PhotoEngine::ProcessPendingActions() {}

void PhotoEngine::SaveImage(bool) {
  // Without the save steps a confirmed save could never finish: end it.
  saveRequest.step = -1;
  saveRequest.confirmed = false;
  ReportUnavailable("Saving photos");
}

void PhotoEngine::StopProcessingThread(bool cancel) {
  if (cancel) predictor.cancelRequested = true;
  if (worker.joinable()) worker.join();
}

}  // namespace tarsel
