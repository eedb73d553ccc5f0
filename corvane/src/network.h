// One loaded ONNX network, run by OpenCV's DNN module on the processor or on
// one chosen OpenCL device.
#pragma once

#include <opencv2/core/ocl.hpp>
#include <opencv2/dnn.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "onnx_summary.h"

namespace corvane {

class Network {
 public:
  // One runnable copy of the network with its own input buffer. Threads that
  // run tiles side by side each borrow a copy; copies are made as they are
  // needed and kept for the next prediction, with the memory they set up.
  struct Instance {
    cv::dnn::Net net;
    cv::Mat input;  // planar input of one tile, reused from tile to tile
  };

  // A borrowed copy, handed back to the network when the lease ends.
  class Lease {
   public:
    Lease(Network& owner, std::unique_ptr<Instance> instance) : owner_(&owner), instance_(std::move(instance)) {}
    Lease(Lease&&) = default;
    ~Lease();
    Instance& operator*() const { return *instance_; }
    Instance* operator->() const { return instance_.get(); }

   private:
    Network* owner_;
    std::unique_ptr<Instance> instance_;
  };

  // Parses the model in `bytes` and prepares it for the processor, or for the
  // OpenCL device of `device` when it is given. On failure the network keeps
  // the model it had, and `error` says why.
  bool Load(const std::uint8_t* bytes, std::size_t size, const cv::ocl::OpenCLExecutionContext* device,
            std::string& error);
  // Has the loaded network run on `device` from now on (a network loaded
  // before its device was known). No copy may be borrowed meanwhile.
  void MoveToDevice(const cv::ocl::OpenCLExecutionContext& device);
  void Release();
  bool IsLoaded() const { return !bytes_.empty(); }

  const ModelSummary& summary() const { return summary_; }
  std::size_t byteCount() const { return bytes_.size(); }
  bool onOpenCl() const { return device_.has_value(); }
  // The network's reach in pixels (its receptive-field radius), -1 when unknown.
  int reach() const { return reach_; }
  // The channel count that input `index` declares, or 0 when it is left free.
  int InputChannels(std::size_t index) const;

  // Lets go of every idle copy but one, with the memory each set up for its
  // tiles: the copies that ran tiles side by side are made again by the
  // next prediction that needs them.
  void KeepOneCopy();

  // A copy of the network that no other thread is using. Throws cv::Exception
  // when a new copy cannot be made.
  Lease Borrow();

  // Runs `instance` on one planar blob per input, in the model's input order,
  // on the network's device, and returns its first output. The returned matrix
  // may share memory with the instance, so it holds only until the instance
  // runs again. Throws cv::Exception when the engine cannot run the inputs.
  cv::Mat Forward(Instance& instance, const std::vector<cv::Mat>& inputs);

  // The OpenCL device that OpenCV ran the network on last, as OpenCV names it;
  // empty when it ran on the processor.
  std::string DeviceInUse() const;

 private:
  std::unique_ptr<Instance> MakeInstance() const;

  std::vector<std::uint8_t> bytes_;
  ModelSummary summary_;
  int reach_ = -1;
  std::optional<cv::ocl::OpenCLExecutionContext> device_;

  mutable std::mutex poolLock_;  // guards the two below
  std::vector<std::unique_ptr<Instance>> idle_;
  std::string deviceInUse_;
};

}  // namespace corvane
