// The tiled prediction: the tool's network run over the photo by the
// inference library, cancellable through the progress callback.
#include <exception>
#include <string>

#include "engine/network_output.h"
#include "engine/photo_engine.h"
#include "engine/retouch_limits.h"

namespace tarsel {
namespace {

constexpr const char* kProcessImageError = "Process Image Error";

bool IsComplete(const CorvaneImage& image) {
  return image.data != nullptr && image.width > 0 && image.height > 0 && image.channels > 0;
}

}  // namespace

bool PhotoEngine::RunPrediction(int tileSize, int overlap, bool negateTileCount, const ImageBuffer* image) {
  const ImageBuffer& source = image != nullptr ? *image : inputImage;
  const int modelChannels = modelInputChannels.empty() ? 3 : modelInputChannels[0];
  OwnedImage rgbCopy;
  if (source.channels > modelChannels) {
    try {
      rgbCopy = source.CopyAsRgb();
    } catch (const std::exception& e) {
      ReportError(kProcessImageError, e.what());
      return false;
    }
  }
  const ImageBuffer& predicted = rgbCopy.data != nullptr ? rgbCopy : source;

  int observedTiles = predictor.tileCount;
  const int tiles = ComputeTileCount();
  // A count that the GUI stored meanwhile (a new portrait scale) stays: it
  // then differs from this prediction's and the next update predicts again.
  predictor.tileCount.compare_exchange_strong(observedTiles, tiles);
  predictor.lastPredictionTileCount = tiles;

  predictor.processAgain = false;
  predictor.imageDirty = false;
  networkOutput = CorvaneImage{};  // the library owns the old output's memory
  progress = 0.0f;  // not the end of the work before
  if (markRunningOnPredict) processingRunning = true;

  CorvaneLibrary* library = libraries.empty() ? nullptr : libraries[0].get();
  const bool canPredict = library != nullptr && library->predictByTilesImageFloat != nullptr;
  // Every unsuccessful way out leaves nothing shown as running.
  auto fail = [this](const std::string& title, const std::string& text) {
    if (!text.empty()) ReportError(title, text);
    processingRunning = false;
    return false;
  };
  try {
    const bool tooSmall = TooSmallToRetouch(predicted.width, predicted.height);
    if (canPredict && !tooSmall) {
      const CorvaneImage input{predicted.width, predicted.height, predicted.channels, predicted.data};
      CorvaneImage output{};
      library->predictByTilesImageFloat(&output, library->context, &input, tileSize, tileSize - overlap,
                                        negateTileCount ? -tiles : tiles, ProgressCallback, this);
      networkOutput = output;
    }

    const int state = runState;
    const bool accepting = state == kRunNormal || state == kRunApplyFinished;
    if (IsComplete(networkOutput)) {
      // Made while stopping or applying: kept, but not trusted.
      if (!accepting) return fail({}, {});
      if (NetworkOutputFits(networkOutput, predicted)) {
        predictor.resultValid = true;
        return true;
      }
      networkOutput = CorvaneImage{};
      return fail(kProcessImageError, "The network output does not match the photo. Failed to process image");
    }

    const std::string libraryText = library ? library->GetErrorText(CORVANE_ERROR_TEXT_CAPACITY) : std::string();
    const BatchState batchState = CurrentBatchState();
    const bool reported =
        state != kRunStopping && batchState != BatchState::kInterrupted && batchState != BatchState::kCancelled;
    if (!reported) return fail({}, {});
    if (!libraryText.empty()) return fail(kProcessImageError, libraryText + " Failed to process image");
    if (tooSmall) return fail(kProcessImageError, TooSmallToRetouchText(currentPath.Get().filename().string()));
    if (!canPredict) {
      return fail(kProcessImageError, "The inference library is not available. Failed to process image");
    }
    return fail({}, {});  // cancelled
  } catch (...) {
    runState = kRunFatalError;
    std::string libraryText;
    try {
      if (library) libraryText = library->GetErrorText(CORVANE_ERROR_TEXT_CAPACITY);
    } catch (...) {
      // The fatal error is reported below, without the library's text.
    }
    return fail("Fatal error", productDescriptor.name + "Fatal error: " + libraryText);
  }
}

}  // namespace tarsel
