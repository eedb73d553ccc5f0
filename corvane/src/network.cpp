/*
 * Holds one ONNX model as raw bytes with its parsed summary, and a pool of runnable OpenCV DNN
 * copies built from those bytes. Load parses and checks the data before replacing anything, then
 * seeds the pool with the copy it built. Borrow hands out an idle copy or builds one, and a
 * Lease's destructor returns the copy to the pool. Forward binds the chosen OpenCL device to the
 * calling thread for the run and records the device OpenCV used. poolLock_ guards only the pool
 * and that name; the bytes, summary, reach and device are written without it.
 */
#include "network.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "model_reach.h"

namespace corvane {

namespace {

// Every copy uses OpenCV's own backend, and only the target differs.
cv::dnn::Net ReadNet(const std::vector<std::uint8_t>& bytes, bool onOpenCl) {
  cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setPreferableTarget(onOpenCl ? cv::dnn::DNN_TARGET_OPENCL : cv::dnn::DNN_TARGET_CPU);
  return net;
}

}  // namespace

Network::Lease::~Lease() {
  // A moved-from lease holds no instance and returns nothing.
  if (!instance_) return;
  std::lock_guard guard(owner_->poolLock_);
  owner_->idle_.push_back(std::move(instance_));
}

bool Network::Load(const std::uint8_t* bytes, std::size_t size, const cv::ocl::OpenCLExecutionContext* device,
                   std::string& error) {
  ModelSummary summary;
  // Parsing the summary first rejects malformed data before OpenCV reads it. Members change only
  // after the net is built and non-empty, which is how a failure keeps the previous model.
  if (!ReadOnnxSummary(bytes, size, summary, error)) return false;
  // The caller's buffer is not kept, and MakeInstance later rebuilds copies from bytes_.
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  auto first = std::make_unique<Instance>();
  try {
    first->net = ReadNet(copy, device != nullptr);
  } catch (const cv::Exception& failure) {
    error = "The ONNX model cannot be read: " + failure.msg;
    return false;
  }
  if (first->net.empty()) {
    error = "The ONNX model has no layers that the engine can run.";
    return false;
  }
  reach_ = ModelReach(summary);
  bytes_ = std::move(copy);
  summary_ = std::move(summary);
  if (device != nullptr) device_ = *device;
  else device_.reset();
  std::lock_guard guard(poolLock_);
  idle_.clear();
  idle_.push_back(std::move(first));
  // Cleared so DeviceInUse does not report a run of the previous model.
  deviceInUse_.clear();
  return true;
}

void Network::MoveToDevice(const cv::ocl::OpenCLExecutionContext& device) {
  device_ = device;
  std::lock_guard guard(poolLock_);
  // Only idle copies are retargeted; copies made later take OpenCL from device_ in MakeInstance.
  for (const auto& instance : idle_) instance->net.setPreferableTarget(cv::dnn::DNN_TARGET_OPENCL);
}

void Network::KeepOneCopy() {
  // `spare` is declared before the guard, so it is destroyed after the lock is released, and the
  // extra nets are freed outside the lock.
  std::vector<std::unique_ptr<Instance>> spare;
  std::lock_guard guard(poolLock_);
  if (idle_.size() > 1) spare.assign(std::make_move_iterator(idle_.begin() + 1), std::make_move_iterator(idle_.end()));
  idle_.resize(std::min<std::size_t>(idle_.size(), 1));
}

void Network::Release() {
  bytes_.clear();
  summary_ = ModelSummary{};
  reach_ = -1;
  std::lock_guard guard(poolLock_);
  idle_.clear();
}

int Network::InputChannels(std::size_t index) const {
  if (index >= summary_.inputs.size()) return 0;
  const auto& dims = summary_.inputs[index].dims;
  // Dims run N, C, H, W, so a 4-D input with a fixed dims[1] of 3 gives 3. A free size (-1) or any
  // other rank gives 0.
  return dims.size() == 4 && dims[1] > 0 ? static_cast<int>(dims[1]) : 0;
}

std::unique_ptr<Network::Instance> Network::MakeInstance() const {
  auto instance = std::make_unique<Instance>();
  instance->net = ReadNet(bytes_, device_.has_value());
  return instance;
}

Network::Lease Network::Borrow() {
  {
    std::lock_guard guard(poolLock_);
    if (!idle_.empty()) {
      std::unique_ptr<Instance> instance = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(instance));
    }
  }
  return Lease(*this, MakeInstance());
}

cv::Mat Network::Forward(Instance& instance, const std::vector<cv::Mat>& inputs) {
  auto run = [&] {
    // Inputs are bound by position to the summary's input names, so `inputs` must not be longer
    // than summary_.inputs.
    for (std::size_t i = 0; i < inputs.size(); ++i) instance.net.setInput(inputs[i], summary_.inputs[i].name);
    return instance.net.forward(summary_.outputs.front().name);
  };
  if (!device_) return run();
  // OpenCV runs OpenCL work on the device bound to the calling thread.
  cv::ocl::OpenCLExecutionContextScope scope(*device_);
  cv::Mat output = run();
  // Read while the scope is still active, so it names the device bound for this run.
  const std::string used = cv::ocl::useOpenCL() ? cv::ocl::Device::getDefault().name() : std::string();
  std::lock_guard guard(poolLock_);
  deviceInUse_ = used;
  return output;
}

std::string Network::DeviceInUse() const {
  std::lock_guard guard(poolLock_);
  return deviceInUse_;
}

}  // namespace corvane
