#include "device_choice.h"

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

std::optional<cv::ocl::OpenCLExecutionContext> ExecutionContextFor(const OpenClDevice& device) {
  if ((!device.isGpu && !OpenCvRunsOpenClOnEveryDevice()) || device.deviceId == nullptr || !cv::ocl::haveOpenCL()) {
    return std::nullopt;
  }
  try {
    const cv::ocl::Device chosen = cv::ocl::Device::fromHandle(device.deviceId);
    const cv::ocl::Context context = cv::ocl::Context::fromDevice(chosen);
    cv::ocl::OpenCLExecutionContext execution = cv::ocl::OpenCLExecutionContext::create(context, chosen);
    execution.setUseOpenCL(true);
    return execution;
  } catch (const cv::Exception&) {
    return std::nullopt;  // a device that OpenCV cannot open: the processor runs the network
  }
}

}  // namespace corvane
