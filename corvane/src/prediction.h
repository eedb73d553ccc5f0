// Running a loaded network: by tiles over a photo of any size, or once over
// whole inputs.
#pragma once

#include <string>
#include <vector>

#include "context.h"
#include "corvane_api.h"
#include "pixel_planes.h"

namespace corvane {

struct ProgressReport {
  CorvaneProgressCallback callback = nullptr;
  void* user = nullptr;

  // Tells the caller how far the work is; true when the caller wants it stopped.
  bool StopRequested(float percent) const { return callback != nullptr && callback(user, percent); }
};

// The caller's tile arguments: the tile side and step (their difference is
// the overlap, half of it the margin around each tile) and the tile count,
// whose magnitude sets the scale the network works at (WorkingScale) and
// whose sign asks for tiles of exactly tileSize (negative) or leaves the
// tiles to the library.
struct TileArguments {
  std::int32_t tileSize = 0;
  std::int32_t tileStep = 0;
  std::int32_t tileCount = 0;
};

// Runs an image-to-image network over `photo` at the scale that the tile
// count chooses, by the tiles that PlanTiles lays out, and writes the
// interleaved result, of the photo's size with the network's output channels,
// into `memory`, described by `result`. On the processor, small tiles run side
// by side on OpenCV's threads; on an OpenCL device, one after the other.
// Progress is reported on the calling thread: 0 before the first tile, as the
// tiles that this thread runs finish, and 100 at the end. False with `error`
// set on failure; false with an empty `error` when the progress callback
// asked to stop. The previous result in `memory` is gone in every case (its
// buffer may be reused).
bool PredictByTiles(Network& network, const InterleavedPixels& photo, const TileArguments& tiles,
                    const ProgressReport& progress, PredictionMemory& memory, CorvaneImage& result,
                    std::string& error);

// Runs the network once on whole interleaved inputs (one per network input)
// and keeps its first output, as the network lays it out, in `memory`.
// Returns that output's data, or null with `error` set.
const float* PredictWhole(Network& network, const std::vector<InterleavedPixels>& inputs, PredictionMemory& memory,
                          std::string& error);

}  // namespace corvane
