/*
 * Reads and stores the model settings under the registry folder, and turns each change of a
 * setting into the request flags that the worker and the processing trigger read. Init must run
 * first. It sets registryFolder, which every setter writes under, and it binds the observers'
 * change functions, which the destructor unhooks again.
 */
#include "inference/lumevo_predictor.h"

#include "platform/registry.h"

namespace tarsel {

namespace {
constexpr float kDefaultScaleFactor = 100.0f;
}  // namespace

LumevoPredictor::~LumevoPredictor() {
  // Detaching here means no flag keeps a pointer to an observer whose change function captures
  // this object.
  onModelUpdated.Attach(nullptr);
  onModelChangedNoop.Attach(nullptr);
}

void LumevoPredictor::Init(std::wstring folder) {
  registryFolder = std::move(folder);
  modelRevision = ReadRegistryIntClamped(registryFolder, "modelrevision", 1, 1, 10);
  onlineModel = ReadRegistryIntW(registryFolder, "onlinemodel", 1, true) > 0;
  // Read here, once, on the main thread: the worker threads that divide by it
  // must never be the first to touch the settings file.
  scaleFactor = static_cast<float>(ReadRegistryIntClamped(registryFolder, "scaleFactor", 100, 5, 400));
  onModelUpdated.onChange = [this] { OnModelUpdated(); };
  onModelChangedNoop.onChange = [this] { OnModelChangedNoop(); };
}

// Init clamps the value it reads to 5..400, so a negative value can only mean Init has not run.
float LumevoPredictor::ScaleFactor() const { return scaleFactor < 0 ? kDefaultScaleFactor : scaleFactor; }

void LumevoPredictor::SetModelRevision(std::int32_t revision) {
  if (revision == modelRevision) return;
  modelRevision = revision;
  WriteRegistryStringW(registryFolder, "modelrevision", std::to_string(revision));
  imageDirty = true;
  resultValid = false;
  // Unlike SetOnlineModel, this clears resultValid and does not set processAgain.
  reloadRequested = true;
}

void LumevoPredictor::SetOnlineModel(bool online) {
  if (online == onlineModel) return;
  onlineModel = online;
  WriteRegistryStringW(registryFolder, "onlinemodel", online ? "1" : "0");
  reloadRequested = true;
  imageDirty = true;
  processAgain = true;
}

void LumevoPredictor::OnModelUpdated() { reloadRequested = true; }

void ResetModelUpdateTime(const std::wstring& registryFolder) {
  WriteRegistryStringW(registryFolder, "model_update_time", "0");
}

// The loop runs upward and overwrites on every held digit. For example, with 2 and 7 held it
// returns 7.
int ModelRevisionFromDigits(const bool (&held)[10]) {
  int revision = -1;
  for (int digit = 0; digit <= 9; ++digit) {
    if (held[digit]) revision = digit;
  }
  return revision;
}

}  // namespace tarsel
