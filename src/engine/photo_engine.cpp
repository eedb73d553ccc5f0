// Construction and destruction of the engine.
#include "engine/photo_engine.h"

#include "imagefiles/xmp_toolkit.h"
#include "online/cloud_client.h"
#include "pixels/pixel_job.h"

namespace tarsel {

PhotoEngine::PhotoEngine() {
  effectStrength = defaultEffectStrength;
  secondaryAmount = 1.0f;
  guiThreadId = std::this_thread::get_id();
  InitializeXmpToolkit();
}

PhotoEngine::~PhotoEngine() {
  // Threads first: nothing may run on the engine while it is taken apart.
  // The worker finishes its pass; it is not cancelled. A photo upload is
  // ended at once: closing must not wait for a server that stays silent.
  submissionAbort.Abort();
  saveSession.WaitForThreads();
  if (deviceList_.valid()) deviceList_.wait();  // it asks the libraries unloaded below
  for (auto& thread : auxiliaryThreads) {
    if (thread.joinable()) thread.join();
  }
  PhotoEngine::StopProcessingThread(false);  // also clears the cancel flag
  batchQueue.Clear();
  PhotoEngine::FreeImageBuffers(false);
  ReleaseLibraries();
  modelBlobs.clear();
  // After every other thread: the client shuts the HTTP library down.
  if (cloudClient) {
    if (cloudClient->worker.joinable()) cloudClient->worker.join();
    cloudClient.reset();
  }
  TerminateXmpToolkit();
}

void PhotoEngine::ReleaseLibraries() {
  // Model order, instance 0 first; each instance unloads its own libraries.
  for (auto& library : libraries) {
    if (library) library->DeallocateModelQuietly();
    library.reset();
  }
  libraries.clear();
}

void PhotoEngine::DestroyAndDelete(int flags) {
  // The batch threads call the tool's operations: they end while the tool is
  // still whole, not in the middle of its destruction.
  batchQueue.Clear();
  if (flags & 1) {
    delete this;
  } else {
    this->~PhotoEngine();
  }
}

void PhotoEngine::SetEffectStrength(float strength) {
  // The strength is a fraction; anything outside 0..1 (or NaN) would push the
  // blend past the photo or the network output.
  const float fraction = StrengthFraction(strength);
  if (fraction == effectStrength) return;
  effectStrength = fraction;
  viewChanged = true;
}

void PhotoEngine::FollowStrengthDrag(bool dragging) {
  // At the drag's end the picture made at the view's size is made whole.
  if (strengthDragged_.exchange(dragging) && !dragging) viewChanged = true;
}

std::optional<ShownSize> PhotoEngine::ShownSmallerThanDisplay() const {
  const std::optional<ShownSize> shown = shownSize_.Get();
  const int width = displayWidth, height = displayHeight;
  if (!shown || shown->width < 1 || shown->height < 1 || shown->width > width || shown->height > height ||
      (shown->width == width && shown->height == height))
    return std::nullopt;
  return shown;
}

void PhotoEngine::SetStatusText(std::string text) {
  // A progress dialog shows a new text. The same text again (a dialog that
  // states its own every frame) asks for nothing: the window would never rest.
  if (statusText_.Replace(std::move(text))) RequestRedraw();
}

std::string PhotoEngine::StatusText() const { return statusText_.Get(); }

}  // namespace tarsel
