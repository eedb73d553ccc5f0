// The portrait-scale measurement: how large the person is in the frame,
// answered by the small regression model from a box-averaged copy of the
// photo. It decides how finely the photo is tiled for the network.
#include <exception>
#include <string>
#include <utility>

#include "engine/photo_engine.h"
#include "pixels/box_average.h"
#include "platform/registry.h"

namespace tarsel {
namespace {

constexpr const char* kFaceSizeError = "Face Size error";

}  // namespace

float PhotoEngine::DetectFaceSize() {
  if (modelNames.size() < 2 || modelNames[1].empty()) return 0.0f;
  if (faceSizeEnabled == -1) {
    // An empty value counts as switched on.
    const std::string value =
        ReadRegistryStringW(productDescriptor.registryFolder, "faceSize", "1", true, false) + "1";
    faceSizeEnabled = value[0] - '0';
  }
  const bool enabled = faceSizeEnabled == 1;
  if (faceSizeMeasured) return enabled ? -1.0f : 0.0f;

  OwnedImage regressionInput = std::move(madeWhileDecoding.faceInput);
  // Made while the photo decoded, at the side that faceInputWidth and
  // faceInputHeight always have.
  const bool madeAlready = regressionInput.HasPixels() && inputImage.HasPixels();
  if (!madeAlready && !regressionInput.Allocate(faceInputWidth, faceInputHeight, 3)) return -1.0f;
  try {
    if (!madeAlready && !DownscaleByAveraging(inputImage, regressionInput)) return -1.0f;  // no photo
    CorvaneLibrary* library = libraries.size() > 1 ? libraries[1].get() : nullptr;
    const float* result = nullptr;
    if (library != nullptr && library->predictFloat != nullptr) {
      result = library->predictFloat(library->context, regressionInput.data, faceInputWidth, faceInputHeight,
                                     3, false);
    }
    regressionInput = OwnedImage();  // the network has read it

    const std::string libraryText = library ? library->GetErrorText(CORVANE_ERROR_TEXT_CAPACITY) : std::string();
    if (result != nullptr && libraryText.empty()) {
      const float measured = result[0];
      faceSizeMeasured = true;
      return enabled ? measured : 0.0f;
    }
    // A measurement cut short by a stop is no error worth showing.
    if (runState != kRunStopping) {
      ReportError(kFaceSizeError, libraryText);
      ReportError(kFaceSizeError, "Failed to process image for face size");
    }
    return -1.0f;
  } catch (const std::exception& e) {
    runState = kRunFatalError;
    ReportError(kFaceSizeError, e.what());
    return -1.0f;
  }
}

}  // namespace tarsel
