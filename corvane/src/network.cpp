#include "network.h"

#include <utility>

namespace corvane {

bool Network::Load(const std::uint8_t* bytes, std::size_t size, bool onOpenCl, std::string& error) {
  ModelSummary summary;
  if (!ReadOnnxSummary(bytes, size, summary, error)) return false;
  cv::dnn::Net net;
  try {
    net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(bytes), size);
  } catch (const cv::Exception& failure) {
    error = "The ONNX model cannot be read: " + failure.msg;
    return false;
  }
  if (net.empty()) {
    error = "The ONNX model has no layers that the engine can run.";
    return false;
  }
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setPreferableTarget(onOpenCl ? cv::dnn::DNN_TARGET_OPENCL : cv::dnn::DNN_TARGET_CPU);
  net_ = std::move(net);
  summary_ = std::move(summary);
  byteCount_ = size;
  onOpenCl_ = onOpenCl;
  return true;
}

void Network::Release() {
  net_ = cv::dnn::Net();
  summary_ = ModelSummary{};
  byteCount_ = 0;
}

int Network::InputChannels(std::size_t index) const {
  if (index >= summary_.inputs.size()) return 0;
  const auto& dims = summary_.inputs[index].dims;
  return dims.size() == 4 && dims[1] > 0 ? static_cast<int>(dims[1]) : 0;
}

cv::Mat Network::Forward(const std::vector<cv::Mat>& inputs) {
  for (std::size_t i = 0; i < inputs.size(); ++i) net_.setInput(inputs[i], summary_.inputs[i].name);
  return net_.forward(summary_.outputs.front().name);
}

}  // namespace corvane
