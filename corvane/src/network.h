// One loaded ONNX network, run by OpenCV's DNN module.
#pragma once

#include <opencv2/dnn.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "onnx_summary.h"

namespace corvane {

class Network {
 public:
  // Parses the model in `bytes` and prepares it for the CPU, or for OpenCL
  // when `onOpenCl`. On failure the network keeps the model it had, and
  // `error` says why.
  bool Load(const std::uint8_t* bytes, std::size_t size, bool onOpenCl, std::string& error);
  void Release();
  bool IsLoaded() const { return !net_.empty(); }

  const ModelSummary& summary() const { return summary_; }
  std::size_t byteCount() const { return byteCount_; }
  bool onOpenCl() const { return onOpenCl_; }
  // The channel count that input `index` declares, or 0 when it is left free.
  int InputChannels(std::size_t index) const;

  // Runs the network on one planar blob per input, in the model's input order,
  // and returns its first output. The returned matrix may share memory with
  // the network, so it holds only until the next run. Throws cv::Exception
  // when the engine cannot run the inputs.
  cv::Mat Forward(const std::vector<cv::Mat>& inputs);

 private:
  cv::dnn::Net net_;
  ModelSummary summary_;
  std::size_t byteCount_ = 0;
  bool onOpenCl_ = false;
};

}  // namespace corvane
