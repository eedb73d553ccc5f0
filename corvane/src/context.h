// The state behind one context handle: one model on one device, its last
// result and its last error.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "large_matrix.h"
#include "network.h"
#include "result_memory.h"

namespace corvane {

// Memory of the last prediction, handed to the caller and kept until the next
// prediction or until the caller releases it. The buffers are reused by the
// next prediction of the same size, which spares the system handing out (and
// clearing) hundreds of megabytes again.
struct PredictionMemory {
  ResultFloats image;               // tiled prediction, interleaved
  std::size_t imageFloats = 0;
  LargeMatrix reducedPhoto;         // the photo at the scale the network works at
  LargeMatrix reducedOutput;        // the network's output at that scale, interleaved
  std::vector<std::uint8_t> bytes;  // tiled prediction in bytes
  cv::Mat output;                   // whole-image prediction, as the network wrote it

  void Release() {
    image.reset();
    imageFloats = 0;
    reducedPhoto.Release();
    reducedOutput.Release();
    bytes = {};
    output.release();
  }
};

// What the model texts tell about the loaded model, kept apart from the
// network so that they can be read while the network runs.
struct ModelDescription {
  bool loaded = false;
  ModelSummary summary;
  std::size_t byteCount = 0;
  bool onOpenCl = false;
  int reach = -1;
};

}  // namespace corvane

// Two locks: `work` is held by every call that uses or changes the model or
// the results, for its whole length, progress callbacks included; `texts` is
// held only for moments, around the error text and what the information texts
// tell. So the texts can be read at any time, from a progress callback too.
struct CorvaneContextData {
  // Fixed when the context is made.
  std::string instanceName;
  std::int32_t requestedDevice = 0;  // the index createContext was given

  // The device that runs the network. Listing the devices loads the OpenCL
  // platforms (a driver may bring a whole compiler with it), so the choice
  // is made when first needed, by a prediction or an information text, while
  // the list is made in the background from the context's creation on.
  struct DeviceChoice {
    int index = -1;  // into corvane::OpenClDevices(); -1 when there is none
    // The device's OpenCV execution context when the network runs through
    // OpenCL, else none (OpenCV's own code on the processor).
    std::optional<cv::ocl::OpenCLExecutionContext> device;
  };
  // The choice, made on the first call (which waits for the device list);
  // the same afterwards. Any thread, any lock.
  const DeviceChoice& Device();
  // Whether Device() has made its choice.
  bool DeviceChosen() const { return deviceChosen_.load(); }

  std::mutex work;
  std::atomic<std::thread::id> worker{};  // the thread that holds `work`
  corvane::Network network;
  corvane::PredictionMemory results;

  std::mutex texts;
  std::string errorText;  // of the last call; empty when it succeeded
  bool initialized = false;  // by initializeCorvane, which tells the two below
  std::string settingsFolder;
  int requestedGpuIndex = 0;
  corvane::ModelDescription model;

 private:
  std::once_flag choosing_;
  std::atomic<bool> deviceChosen_{false};
  DeviceChoice choice_;
};
