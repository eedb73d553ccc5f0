/*
 * Builds the plain-text reports on the engine and on a loaded model, each a run of "key: value"
 * lines that each end in a newline. EngineInformation reads the context, the device list and the
 * device choice. Describe copies what the model report needs out of a Network into a
 * ModelDescription, so ModelInformation formats text without touching the network. The
 * unnamed-namespace helpers format one line, one device and one tensor.
 */
#include "information.h"

#include <opencv2/core.hpp>

#include <cstdio>

namespace corvane {

namespace {

void AddLine(std::string& text, std::string_view key, std::string_view value) {
  text.append(key).append(": ").append(value).append("\n");
}

std::string DeviceDescription(const OpenClDevice& device) {
  // Memory is shown in mebibytes by shifting right 20 bits, which truncates: 3,221,225,472 bytes
  // shows as 3072 MB, and anything under 1,048,576 bytes shows as 0 MB.
  return device.name + " (" + device.kind + ", " + device.platform + ", " + device.version + ", " +
         std::to_string(device.computeUnits) + " compute units, " + std::to_string(device.globalMemoryBytes >> 20) +
         " MB)";
}

std::string TensorDescription(const TensorSummary& tensor) {
  return tensor.name + " " + tensor.elementType + " " + tensor.ShapeText();
}

}  // namespace

std::string EngineInformation(std::string_view productName, const CorvaneContextData& context,
                              const std::vector<OpenClDevice>& devices,
                              const CorvaneContextData::DeviceChoice& choice) {
  std::string text;
  if (!productName.empty()) AddLine(text, "Product", productName);
  char version[16];
  // One decimal turns the float 1.2f, stored as about 1.2000000477, into "1.2".
  std::snprintf(version, sizeof version, "%.1f", double(kInterfaceVersion));
  AddLine(text, "Library", std::string("Corvane ") + version);
  AddLine(text, "Engine", std::string("OpenCV ") + CV_VERSION + " DNN");
  AddLine(text, "Target", choice.device ? "OpenCL" : "CPU");
  AddLine(text, "Threads", std::to_string(cv::getNumThreads()));
  AddLine(text, "Devices", std::to_string(devices.size()));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    AddLine(text, "Device " + std::to_string(i), DeviceDescription(devices[i]));
  }
  AddLine(text, "Selected device",
          choice.index >= 0 ? std::to_string(choice.index) + " " + devices[static_cast<std::size_t>(choice.index)].name
                                   : "none");
  // As OpenCV tells it after the last run, not as the library chose it.
  const std::string inUse = context.network.DeviceInUse();
  // An empty name from the network means it has not run on OpenCL since loading. With a device
  // chosen, that reads "not yet run"; otherwise it reads "the processor".
  AddLine(text, "Device in use", !inUse.empty() ? inUse : choice.device ? "not yet run" : "the processor");
  if (context.initialized) {
    AddLine(text, "Requested device", std::to_string(context.requestedGpuIndex));
    AddLine(text, "Settings folder", context.settingsFolder);
  }
  AddLine(text, "Instance", context.instanceName);
  return text;
}

ModelDescription Describe(const Network& network) {
  if (!network.IsLoaded()) return ModelDescription{};
  // Aggregate order: loaded, summary, byteCount, onOpenCl, reach.
  return ModelDescription{true, network.summary(), network.byteCount(), network.onOpenCl(), network.reach()};
}

std::string ModelInformation(std::string_view productName, const ModelDescription& model) {
  std::string text;
  if (!productName.empty()) AddLine(text, "Product", productName);
  // With no model, the report holds only the product line, when given, and "Model: none loaded".
  if (!model.loaded) {
    AddLine(text, "Model", "none loaded");
    return text;
  }
  const ModelSummary& summary = model.summary;
  AddLine(text, "Model", summary.graphName);
  AddLine(text, "Format", "ONNX, IR version " + std::to_string(summary.irVersion) + ", opset " +
                              std::to_string(summary.opsetVersion));
  if (!summary.producer.empty()) AddLine(text, "Producer", summary.producer);
  AddLine(text, "Size", std::to_string(model.byteCount) + " bytes");
  AddLine(text, "Parameters", std::to_string(summary.parameterCount));
  AddLine(text, "Nodes", std::to_string(summary.nodeCount));
  for (std::size_t i = 0; i < summary.inputs.size(); ++i) {
    AddLine(text, "Input " + std::to_string(i), TensorDescription(summary.inputs[i]));
  }
  for (std::size_t i = 0; i < summary.outputs.size(); ++i) {
    AddLine(text, "Output " + std::to_string(i), TensorDescription(summary.outputs[i]));
  }
  // ModelReach gives -1 when the receptive field cannot be worked out; any negative value prints
  // "unknown".
  AddLine(text, "Reach", model.reach >= 0 ? std::to_string(model.reach) + " pixels" : "unknown");
  AddLine(text, "Target", model.onOpenCl ? "OpenCL" : "CPU");
  return text;
}

}  // namespace corvane
