// The per-photo work images: allocated when a photo is shown, released
// before the next one is loaded, by a stop and by the batch per entry.
#include <cstdio>
#include <exception>

#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::ReleaseLibraryImages() {
  // The network output lives in the main instance's memory and goes with it.
  networkOutput = CorvaneImage{};
  try {
    for (const auto& library : libraries) {
      if (library && library->deallocateImage) library->deallocateImage(library->context);
    }
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());  // the remaining instances keep their images until the next prediction
  }
}

void PhotoEngine::FreeImageBuffers(bool) {
  try {
    StopProcessingThread(false);
    ReleaseLibraryImages();
    imageHandler.ReleaseAll();
    zoomTarget = 1.0f;
    resultImage.FreeData();
    mask = {};
    // The path stays: after a failed load it still names the previous photo
    // (and makes the next load free again).
    OnImageBuffersFreed();
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
  }
}

}  // namespace tarsel
