// The per-photo work images: allocated when a photo is shown, released
// before the next one is loaded, by a stop and by the batch per entry.
#include <cstdio>
#include <exception>

#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::FreeImageBuffers(bool) {
  try {
    StopProcessingThread(false);
    // The network output lives in the library's memory, freed with the
    // library's last image.
    networkOutput = CorvaneImage{};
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
