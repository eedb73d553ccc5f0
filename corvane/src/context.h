// The state behind one context handle: one model on one device, its last
// result and its last error, guarded by the context's own lock.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "network.h"

namespace corvane {

// Memory of the last prediction, handed to the caller and kept until the next
// prediction or until the caller releases it. The tiled result's buffer and
// the tile input are reused by the next prediction of the same size, which
// spares the system handing out (and clearing) hundreds of megabytes again.
struct PredictionMemory {
  std::unique_ptr<float[]> image;   // tiled prediction, interleaved
  std::size_t imageFloats = 0;
  cv::Mat tileInput;                // planar network input of one tile
  std::vector<std::uint8_t> bytes;  // tiled prediction in bytes
  cv::Mat output;                   // whole-image prediction, as the network wrote it

  void Release() {
    image.reset();
    imageFloats = 0;
    tileInput.release();
    bytes = {};
    output.release();
  }
};

}  // namespace corvane

struct CorvaneContextData {
  std::mutex lock;
  std::string instanceName;
  int deviceIndex = -1;  // into corvane::OpenClDevices(); -1 when there is none
  bool onGpu = false;
  bool initialized = false;  // by initializeCorvane, which tells the two below
  std::string settingsFolder;
  int requestedGpuIndex = 0;
  std::string errorText;  // of the last call; empty when it succeeded
  corvane::Network network;
  corvane::PredictionMemory results;
};
