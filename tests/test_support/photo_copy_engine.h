// An engine whose "retouched result" is the loaded photo itself, for tests of
// saving and of the command-line mode that must not depend on the network.
#pragma once

#include <string>

#include "engine/photo_creator.h"

namespace tarsel::test {

class PhotoCopyEngine : public PhotoCreator {
 public:
  PhotoCopyEngine() : PhotoCreator(true) {}

  // The result image becomes a 3-channel copy of the loaded photo.
  bool SetDisplayImage(ImageBuffer& image) override;
  // The output is the result, opaque, in 4 channels.
  bool GetOutputImage(SharedImage& output, HostProgressCallback progressCallback) override;
  // No inference library takes part, so the system's OpenCL and GL drivers
  // are not probed either (a mode other than the program's skips that check).
  bool Init(int) override { return PhotoCreator::Init(0); }
  bool LoadInferenceLibraries(void*, void*, int) override { return true; }
  bool LoadModels(int, bool) override {
    ++modelLoads;
    if (!modelsLoad) ReportError("Lumevo Tarsel Error", "model missing");
    return modelsLoad;
  }

  bool modelsLoad = true;
  bool failOutput = false;  // GetOutputImage reports a failure instead
  int modelLoads = 0;
  int outputRequests = 0;
};

}  // namespace tarsel::test
