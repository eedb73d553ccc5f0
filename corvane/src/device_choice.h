// Which device a context's network runs on.
#pragma once

#include <opencv2/core/ocl.hpp>

#include <optional>

#include "opencl_devices.h"

namespace corvane {

// The OpenCV execution context that runs the network through OpenCL on
// `device`, or none when the network runs on the processor with OpenCV's own
// code. OpenCV's DNN module runs its OpenCL code on GPUs only (on any other
// device it would switch to the processor by itself) unless its switch
// OPENCV_DNN_OPENCL_ALLOW_ALL_DEVICES is on; the library follows the same rule,
// so that the device it names is the device that runs the network.
std::optional<cv::ocl::OpenCLExecutionContext> ExecutionContextFor(const OpenClDevice& device);

// Whether the network would run through OpenCL on `device` (the rule above).
bool RunsThroughOpenCl(const OpenClDevice& device);

}  // namespace corvane
