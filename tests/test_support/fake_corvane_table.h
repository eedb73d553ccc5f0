// A stand-in for the inference library's entry points inside the test
// process: a CorvaneLibrary whose table points at test functions that answer
// as the test script says and record how they were called. One script per
// process; tests set it up afresh (FakeCorvane::Reset).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvane_api.h"
#include "inference/corvane_library.h"

namespace tarsel::test {

struct FakeCorvane {
  // ---- The script ----
  // The tiled prediction's result: these pixels at this size, or none.
  bool returnsOutput = true;
  int outputWidth = 0, outputHeight = 0, outputChannels = 4;  // 0: the input's size
  float outputValue = 0.25f;
  // Called inside the tiled prediction after the progress calls.
  std::function<void()> duringPrediction;
  // Progress calls made before the result (percent values); a call answered
  // true ends the prediction with an empty result and no error text.
  std::vector<float> progressCalls;
  bool throwsInPrediction = false;
  // The portrait scale the regression answers, or no answer.
  bool regressionAnswers = true;
  float regressionValue = 0.2f;
  // The error text after a call; empty means success.
  std::string errorText;

  // ---- What happened ----
  int predictions = 0;
  int regressions = 0;
  int imagesDeallocated = 0;
  CorvaneImage lastInput{};
  std::vector<float> lastInputPixels;  // copied during the call
  int lastTileSize = 0, lastTileStep = 0, lastTileCount = 0;
  bool abortedByProgress = false;

  std::vector<float> outputPixels;  // owned here, as the library owns its output

  static FakeCorvane& Script();  // the process's script
  static void Reset();
};

// A library instance whose entry points are the fake's; no module is loaded.
std::unique_ptr<CorvaneLibrary> MakeFakeLibrary(const char* name);

}  // namespace tarsel::test
