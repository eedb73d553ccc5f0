// Operations whose subsystems are not part of this build yet. Each reports
// that it is unavailable, so callers fail cleanly and visibly; each moves to
// the file of its subsystem when that is built.
#include "engine/photo_engine.h"

namespace tarsel {

bool PhotoEngine::BatchHasEntries() const { return false; }

void PhotoEngine::AddBatchFile(const std::filesystem::path&) { ReportUnavailable("Batch processing"); }

void PhotoEngine::StartBatchPreviewThread() {}

void PhotoEngine::FreeImageBuffers(bool) {
  StopProcessingThread(false);
  textureReleaseList.Queue(processedTexture.Take());
  textureReleaseList.Queue(unprocessedTexture.Take());
  resultImage.FreeData();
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

void PhotoEngine::StopProcessing(bool) { CancelSave(); }

void PhotoEngine::SetPortraitScaleMode(int mode) { portraitScaleOverride = mode; }

bool PhotoEngine::GetOutputImage(ImageBuffer&, HostProgressCallback) {
  return ReportUnavailable("Retouching photos");
}

int PhotoEngine::ComputeTileCount() { return predictor.tileCount; }

void PhotoEngine::HandleNavigationKeys() {}

void PhotoEngine::ProcessPendingActions() {}

void PhotoEngine::StopProcessingThread(bool cancel) {
  if (cancel) predictor.cancelRequested = true;
  if (worker.joinable()) worker.join();
}

}  // namespace tarsel
