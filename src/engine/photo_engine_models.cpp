// Loading the tool's main model into the first library instance.
#include "engine/photo_engine.h"
#include "platform/registry.h"

namespace tarsel {

// Returns true once the state is 0: on entry when already loaded, with no model name, or after the
// blob parses; false when the resource yields nothing or parsing fails.
bool PhotoEngine::LoadModels(int mode, bool force) {
  (void)mode;
  const int online = ReadRegistryIntW(productDescriptor.registryFolder, "onlinemodel", 0, true);
  if (online == 0) predictor.SetOnlineModel(false);
  // The main model is loaded once per run; a reload request only re-runs the
  // processing with it.
  if (predictor.modelLoadState == 0) return true;

  CorvaneLibrary* library = libraries.empty() ? nullptr : libraries[0].get();
  if (modelBlobs.empty()) modelBlobs.emplace_back();
  std::vector<std::uint8_t>& blob = modelBlobs[0];
  const std::string name = modelNames.empty() ? std::string() : modelNames[0];
  const std::string errorTitle = productDescriptor.name + " Error";

  // A forced or online reload drops the kept blob and the library's model, so the resource is read
  // afresh below.
  if ((force || predictor.onlineModel) && !blob.empty()) {
    std::vector<std::uint8_t>().swap(blob);
    if (library) library->DeallocateModelQuietly();
  }
  // Only an empty blob is read from the resource; a blob kept from an earlier call is passed to
  // the library again.
  if (library && library->HasModelResource() && blob.empty()) {
    blob = ReadModelResource(library->modelResource, name);
    if (online == 0)
      predictor.SetOnlineModel(false);
    else
      modelFlag.Set(false);
  }
  if (name.empty()) {
    predictor.modelLoadState = 0;
    predictor.imageDirty = true;
    return true;
  }
  if (blob.empty()) {
    ReportError(errorTitle, "Failed to load model " + name + " from resources");
    return false;
  }
  if (!library || !library->LoadModelBlob(blob)) {
    ReportError(errorTitle, "Failed to parse model " + name + "!Can't continue.\n" +
                                (library ? library->GetErrorText(CORVANE_ERROR_TEXT_CAPACITY) : std::string()));
    return false;
  }
  // State 0 makes later calls return at the early exit, and the dirty image asks the next update
  // to predict.
  predictor.modelLoadState = 0;
  predictor.imageDirty = true;
  return true;
}

}  // namespace tarsel
