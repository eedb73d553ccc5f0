// Bringing the inference library into service: one loaded and bound instance
// per model, every instance initialised, every model but the main one
// loaded, the devices listed (in the background) and the stored device
// choice checked.
#include <system_error>

#include "engine/photo_engine.h"
#include "inference/corvane_variants.h"
#include "online/cloud_client.h"
#include "platform/registry.h"
#include "platform/text_conversion.h"

namespace tarsel {

namespace {

constexpr int kResetToastMs = 10000;

// The model that index `i` names, or an empty name when there is none.
std::string ModelNameAt(const std::vector<std::string>& names, std::size_t i) {
  return i < names.size() ? names[i] : std::string();
}

}  // namespace

std::vector<std::uint8_t> PhotoEngine::ReadModelResource(std::span<const std::uint8_t> resource,
                                                         const std::string& name) {
  if (resource.data() == nullptr) {
    ReportError(productDescriptor.name + " Error", "Failed to find model " + name + " in resources");
    return {};
  }
  return {resource.begin(), resource.end()};
}

bool PhotoEngine::LoadInferenceLibraries(void* resourceModule, void* reserved, int mode) {
  (void)mode;
  if (libraries.empty()) return false;
  moduleInstance = resourceModule;
  const std::string errorTitle = productDescriptor.name + " Error";

  CorvaneLibrary* deviceInstance = nullptr;
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    const std::string name = ModelNameAt(modelNames, i);
    CorvaneLibrary* library = libraries[i].get();
    if (name.empty() || !library) {
      modelBlobs.emplace_back();
      continue;
    }
    if (!deviceInstance) deviceInstance = library;
    const int resourceId = i < modelResourceIds.size() ? modelResourceIds[i] : 0;
    if (!library->Load(resourceModule, reserved, kCorvaneOpenCl, resourceId, "", {})) {
      ReportError(errorTitle, "Failed to load corvane library, error 493");
      return false;
    }
    modelBlobs.push_back(ReadModelResource(library->modelResource, name));
    try {
      if (!library->BindEntryPoints(false)) {
        ReportError(errorTitle, "Failed to load corvane library, wrong version:\n" + library->libraryPath.string());
        return false;
      }
    } catch (...) {
      ReportError(errorTitle, "StencilForge error: Exception in loading net.");
      return false;
    }
  }

  const std::string folder = WideToUtf8(productDescriptor.registryFolder);
  try {
    for (std::size_t j = 0; j < libraries.size(); ++j) {
      CorvaneLibrary* library = libraries[j].get();
      if (!library) continue;
      // The library's answer carries nothing the program acts on.
      if (library->initializeCorvane)
        library->initializeCorvane(library->context, folder.c_str(), gpuIndex,
                                   cloudClient ? cloudClient->libraryBuffer.data() : nullptr);
      // The main model (index 0) waits for LoadModels, just before the window.
      if (j == 0 || j >= modelBlobs.size() || modelBlobs[j].empty()) continue;
      if (!library->LoadModelBlob(modelBlobs[j])) {
        ReportError(folder + " Error", "Failed to parse model " + ModelNameAt(modelNames, j) + "! Can't continue.\n" +
                                           library->GetErrorText(CORVANE_ERROR_TEXT_CAPACITY));
        return false;
      }
    }
  } catch (...) {
    ReportError(errorTitle, "StencilForge error: Exception in loading net.");
    return false;
  }

  if (deviceInstance) ListDevices(*deviceInstance);

  // The client's worker slot holds a thread that ends at once; the engine's
  // destructor joins it. A slot filled by an earlier load is joined first.
  if (cloudClient) {
    if (cloudClient->worker.joinable()) cloudClient->worker.join();
    cloudClient->worker = std::thread([] {});
  }
  return true;
}

void PhotoEngine::ListDevices(CorvaneLibrary& library) {
  auto ask = [device = &library, product = productDescriptor.name] {
    DeviceList list;
    device->GetEngineInformation(product.c_str(), nullptr, &list.count);
    if (device->getDeviceNameByIndex) {
      for (std::int32_t j = 0;; ++j) {
        const char* name = device->getDeviceNameByIndex(device->context, j);
        if (!name) break;
        list.names.emplace_back(name);
      }
    }
    return list;
  };
  try {
    deviceList_ = std::async(std::launch::async, ask);
  } catch (const std::system_error&) {
    ApplyDeviceList(ask());  // no thread to spare: the start waits for the list
  }
}

void PhotoEngine::AwaitDeviceList() {
  if (!deviceList_.valid()) return;
  ApplyDeviceList(deviceList_.get());
}

void PhotoEngine::ApplyDeviceList(const DeviceList& list) {
  deviceNames = list.names;
  if (list.count == 0)
    ReportError("OpenCL Devices Missing", "No OpenCL devices found. This application will not be able to work.");

  const std::string& key = productDescriptor.name;
  const int stored = ReadRegistryInt(key, "gpuIndex", 0, true);
  // A negative index names no device either.
  if (list.count <= stored || stored < 0) {
    ShowToast(kResetToastMs, kToastWarning,
              "Selected OpenCL device number higher than number of available devices. Reseting to the first device.",
              "");
    WriteRegistryString(key, "gpuIndex", "0");
    gpuIndex = 0;
  }
}

}  // namespace tarsel
