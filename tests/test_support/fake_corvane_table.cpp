/*
 * Stands in for the Corvane library: MakeFakeLibrary fills a CorvaneLibrary with pointers to
 * file-local functions that all read and write one shared FakeCorvane script. Tests set the
 * script's fields through Script() to choose outputs, progress values and failures, run the code
 * under test, then inspect the recorded inputs and counters; Reset replaces the script with a
 * default one.
 */
#include "test_support/fake_corvane_table.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tarsel::test {
namespace {

// State carries over between calls and tests until Reset.
FakeCorvane script;

// Any non-null context: the fake never looks at it.
CorvaneContext FakeContext() {
  // Static, so the pointer stays valid for the whole run.
  static int marker = 0;
  return reinterpret_cast<CorvaneContext>(&marker);
}

void PredictByTiles(CorvaneImage* result, CorvaneContext, const CorvaneImage* input, std::int32_t tileSize,
                    std::int32_t tileStep, std::int32_t tileCount, CorvaneProgressCallback progress, void* user) {
  FakeCorvane& s = script;
  ++s.predictions;
  *result = CorvaneImage{};
  s.lastInput = *input;
  // Copies width × height × channels floats, so input->data must hold that many.
  s.lastInputPixels.assign(input->data, input->data + static_cast<std::size_t>(input->width) * input->height *
                                                           input->channels);
  s.lastTileSize = tileSize, s.lastTileStep = tileStep, s.lastTileCount = tileCount;
  // Each scripted percent goes to the callback in order; a true answer stops before any output.
  for (float percent : s.progressCalls) {
    if (progress(user, percent)) {
      s.abortedByProgress = true;
      return;
    }
  }
  if (s.duringPrediction) s.duringPrediction();
  if (s.throwsInPrediction) throw std::runtime_error("the fake network fell over");
  if (!s.returnsOutput) return;
  // A size of zero or less falls back to the input's: outputWidth 0 on a 37-wide input gives 37.
  const int width = s.outputWidth > 0 ? s.outputWidth : input->width;
  const int height = s.outputHeight > 0 ? s.outputHeight : input->height;
  s.outputPixels.assign(static_cast<std::size_t>(width) * height * s.outputChannels, s.outputValue);
  *result = CorvaneImage{width, height, s.outputChannels, s.outputPixels.data()};
}

const float* PredictFloat(CorvaneContext, const float* pixels, std::int32_t width, std::int32_t height,
                          std::int32_t channels, bool) {
  FakeCorvane& s = script;
  ++s.regressions;
  s.lastInput = CorvaneImage{width, height, channels, nullptr};
  s.lastInputPixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * channels);
  // The answer points at the script's regressionValue; null stands for failure.
  return s.regressionAnswers ? &s.regressionValue : nullptr;
}

void GetErrorText(CorvaneContext, char* buffer, std::int32_t capacity) {
  // snprintf truncates the text to fit `capacity`, terminator included.
  std::snprintf(buffer, static_cast<std::size_t>(capacity), "%s", script.errorText.c_str());
}

void DeallocateImage(CorvaneContext) { ++script.imagesDeallocated; }

}  // namespace

FakeCorvane& FakeCorvane::Script() { return script; }

void FakeCorvane::Reset() { script = FakeCorvane(); }

std::unique_ptr<CorvaneLibrary> MakeFakeLibrary(const char* name) {
  auto library = std::make_unique<CorvaneLibrary>(0, name);
  library->context = FakeContext();
  library->predictByTilesImageFloat = PredictByTiles;
  library->predictFloat = PredictFloat;
  library->getErrorText = GetErrorText;
  library->deallocateImage = DeallocateImage;
  return library;
}

}  // namespace tarsel::test
