// Engine initialisation: model settings, system prerequisites, device
// settings, one (not yet loaded) inference-library instance per model and the
// online-services client.
#include "engine/photo_engine.h"
#include "online/cloud_client.h"
#include "online/device_id.h"
#include "platform/registry.h"
#include "platform/user_locale.h"

namespace tarsel {

namespace {
// The initialisation mode of the standalone program, the one that checks the
// system's prerequisites.
constexpr int kStandaloneMode = 3;
}  // namespace

bool PhotoEngine::Init(int mode) {
  const std::wstring& folder = productDescriptor.registryFolder;
  predictor.Init(folder);
  initMode = mode;
  if (mode == kStandaloneMode && !CheckPrerequisites(prerequisiteLibraries, platform::GetUserLocaleName()))
    return false;

  gpuIndex = ReadRegistryIntW(folder, "gpuIndex", 0, true);
  for (const std::string& name : modelNames)
    libraries.push_back(std::make_unique<CorvaneLibrary>(gpuIndex, name.c_str(), libraryFolder));

  // Making the client discovers the service endpoints on this thread: start-up
  // waits for it, at most for the request's time-out.
  cloudClient = std::make_unique<CloudClient>(folder, productDescriptor.name, productDescriptor.installationIdPrefix,
                                              GetDeviceId(""));

  predictor.onModelChangedNoop.Attach(&modelFlag);
  useGpu = ReadRegistryIntW(folder, "DISABLE_GPU", 0, true) != 1;
  return useGpu;
}

}  // namespace tarsel
