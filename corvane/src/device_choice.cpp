#include "device_choice.h"

#include "context.h"

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <cstdlib>
#include <string>

namespace corvane {

namespace {

// OpenCV's switch, read as OpenCV reads its boolean settings.
bool OpenCvRunsOpenClOnEveryDevice() {
  const char* value = std::getenv("OPENCV_DNN_OPENCL_ALLOW_ALL_DEVICES");
  if (value == nullptr) return false;
  const std::string text = value;
  return text == "1" || text == "true" || text == "True" || text == "TRUE" || text == "on" || text == "ON" ||
         text == "enabled";
}

}  // namespace

bool RunsThroughOpenCl(const OpenClDevice& device) { return device.isGpu || OpenCvRunsOpenClOnEveryDevice(); }

std::optional<cv::ocl::OpenCLExecutionContext> ExecutionContextFor(const OpenClDevice& device) {
  if (!RunsThroughOpenCl(device) || device.deviceId == nullptr || !cv::ocl::haveOpenCL()) {
    return std::nullopt;
  }
  auto id = static_cast<cl_device_id>(device.deviceId);
  cl_int status = CL_SUCCESS;
  cl_context context = clCreateContext(nullptr, 1, &id, nullptr, nullptr, &status);
  // A device that cannot be opened leaves the network to the processor.
  if (context == nullptr || status != CL_SUCCESS) return std::nullopt;
  try {
    // OpenCV takes over this reference to the context.
    cv::ocl::OpenCLExecutionContext execution =
        cv::ocl::OpenCLExecutionContext::create(device.platform, device.platformId, context, device.deviceId);
    execution.setUseOpenCL(true);
    return execution;
  } catch (const cv::Exception&) {
    clReleaseContext(context);
    return std::nullopt;
  }
}

}  // namespace corvane

const CorvaneContextData::DeviceChoice& CorvaneContextData::Device() {
  std::call_once(choosing_, [this] {
    const auto& devices = corvane::OpenClDevices();
    if (!devices.empty()) {
      // A stale index falls back to the first device; the caller resets its own setting.
      const bool known = requestedDevice >= 0 && static_cast<std::size_t>(requestedDevice) < devices.size();
      choice_.index = known ? requestedDevice : 0;
      const auto index = static_cast<std::size_t>(choice_.index);
      // A device the network would not run on needs no platform in this process.
      if (corvane::RunsThroughOpenCl(devices[index])) {
        if (const corvane::OpenClDevice* device = corvane::RunnableOpenClDevice(index))
          choice_.device = corvane::ExecutionContextFor(*device);
      }
    }
    deviceChosen_ = true;
  });
  return choice_;
}
