// The "key: value" texts that describe the engine and a loaded model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "opencl_devices.h"

namespace corvane {

inline constexpr float kInterfaceVersion = 1.2f;

// The engine, the OpenCL devices and the device that `context` runs on.
std::string EngineInformation(std::string_view productName, const CorvaneContextData& context,
                              const std::vector<OpenClDevice>& devices);

// The model loaded in `network`: its format, size, inputs and outputs.
std::string ModelInformation(std::string_view productName, const Network& network);

}  // namespace corvane
