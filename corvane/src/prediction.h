// Running a loaded network: by tiles over a photo of any size, or once over
// whole inputs.
#pragma once

#include <string>
#include <vector>

#include "context.h"
#include "corvane_api.h"
#include "pixel_planes.h"
#include "tile_layout.h"

namespace corvane {

struct ProgressReport {
  CorvaneProgressCallback callback = nullptr;
  void* user = nullptr;

  // Tells the caller how far the work is; true when the caller wants it stopped.
  bool StopRequested(float percent) const { return callback != nullptr && callback(user, percent); }
};

// Runs an image-to-image network over `photo` by the tiles that PlanTiles
// lays out for `request` and writes the interleaved result, of the photo's
// size with the network's output channels, into `memory`, described by
// `result`. Progress is reported before the first tile and after each one.
// False with `error` set on failure; false with an empty `error` when the
// progress callback asked to stop. The previous result in `memory` is gone in
// every case (its buffer may be reused).
bool PredictByTiles(Network& network, const InterleavedPixels& photo, const TileRequest& request,
                    const ProgressReport& progress, PredictionMemory& memory, CorvaneImage& result,
                    std::string& error);

// Runs the network once on whole interleaved inputs (one per network input)
// and keeps its first output, as the network lays it out, in `memory`.
// Returns that output's data, or null with `error` set.
const float* PredictWhole(Network& network, const std::vector<InterleavedPixels>& inputs, PredictionMemory& memory,
                          std::string& error);

}  // namespace corvane
