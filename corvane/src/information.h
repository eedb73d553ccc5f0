// The "key: value" texts that describe the engine and a loaded model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "opencl_devices.h"

namespace corvane {

inline constexpr float kInterfaceVersion = 1.2f;

// The engine, the OpenCL devices, the device chosen for `context` (`choice`,
// its Device()) and the one its network last ran on. The caller holds the
// context's text lock.
std::string EngineInformation(std::string_view productName, const CorvaneContextData& context,
                              const std::vector<OpenClDevice>& devices,
                              const CorvaneContextData::DeviceChoice& choice);

// What the texts tell of the model loaded in `network`.
ModelDescription Describe(const Network& network);

// The model: its format, size, inputs, outputs and reach.
std::string ModelInformation(std::string_view productName, const ModelDescription& model);

}  // namespace corvane
