// Engine initialisation: model settings, system prerequisites, device
// settings and one (not yet loaded) inference-library instance per model.
#include "app/registry.h"
#include "engine/photo_engine.h"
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

  // The device id and the online-services client are created here once the
  // online services exist.

  predictor.onModelChangedNoop.Attach(&modelFlag);
  useGpu = ReadRegistryIntW(folder, "DISABLE_GPU", 0, true) != 1;
  return useGpu;
}

}  // namespace tarsel
