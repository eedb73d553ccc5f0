// How a host combines the tool's output with the photo: its colour and alpha
// layers, darkening the photo.
#include <nlohmann/json.hpp>

#include "engine/photo_creator.h"

namespace tarsel {

std::string PhotoCreator::GetDescriptorJson() {
  nlohmann::json descriptor = nlohmann::json::parse(PhotoEngine::GetDescriptorJson());
  descriptor["layerBlendingMode"] = "darken";
  descriptor["layerOutputChannels"] = nlohmann::json::array({"layerRgb", "layerAlpha"});
  return descriptor.dump();
}

}  // namespace tarsel
