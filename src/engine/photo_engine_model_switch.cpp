// The model switch gesture: a click on a portrait-scale button with a digit
// key held selects the model revision of that digit.
#include <string>

#include "engine/photo_engine.h"
#include "online/cloud_client.h"

namespace tarsel {

bool PhotoEngine::SwitchModelRevision(int revision) {
  predictor.SetOnlineModel(true);
  ResetModelUpdateTime(cloudClient ? cloudClient->registryFolder : productDescriptor.registryFolder);
  const std::string digit = std::to_string(revision);
  if (revision == predictor.modelRevision) {
    ShowToast(5000, kToastPlain, "Model " + digit + " already active.", "");
    return false;
  }
  predictor.SetModelRevision(revision);
  ShowToast(5000, kToastPlain, "Switch model to " + digit, "");
  return true;
}

}  // namespace tarsel
