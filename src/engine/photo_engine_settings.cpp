// The descriptor and settings texts that a host reads and writes, and the
// settings text of a dropped ".json" file: every value it carries goes
// through the same limits as the engine's setters.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/photo_engine.h"
#include "engine/settings_json.h"
#include "platform/text_conversion.h"

namespace tarsel {
namespace {

using nlohmann::json;

// The portrait scales a host may choose: automatic, close-up, half-length,
// full-length.
constexpr int kLowestPortraitScale = 0;
constexpr int kHighestPortraitScale = 3;

// Applies one value read from a settings text through the engine's setter
// for its member, within the setter's limits; false when it was refused.
bool ApplyLayerSetting(PhotoEngine& engine, const LayerParameter& parameter, const LayerSetting& setting) {
  const LayerValue& member = parameter.value;
  if (const auto* value = std::get_if<bool>(&setting)) {
    auto* const* target = std::get_if<std::atomic<bool>*>(&member);
    if (target == nullptr) return false;
    if (*target == &engine.layerMaskEnabled) {
      engine.SetLayerMaskEnabled(*value);
    } else if (*target == &engine.auxOptionFlag) {
      engine.SetAuxOptionFlag(*value);
    } else {
      (*target)->store(*value);
    }
    return true;
  }
  if (const auto* value = std::get_if<double>(&setting)) {
    auto* const* target = std::get_if<std::atomic<float>*>(&member);
    if (target == nullptr || std::isnan(*value)) return false;
    if (*target == &engine.effectStrength) {
      // Clamped while still a double: a number beyond the float range must
      // not be narrowed first.
      engine.SetEffectStrength(static_cast<float>(std::clamp(*value, 0.0, 1.0)));
      return true;
    }
    if (std::abs(*value) > std::numeric_limits<float>::max()) return false;
    (*target)->store(static_cast<float>(*value));
    return true;
  }
  if (const auto* value = std::get_if<int>(&setting)) {
    auto* const* target = std::get_if<std::atomic<int>*>(&member);
    if (target == nullptr) return false;
    if (*target == &engine.portraitScaleOverride) {
      if (*value < kLowestPortraitScale || *value > kHighestPortraitScale) return false;
      engine.SetPortraitScaleMode(*value);
    } else if (*target == &engine.hostIntOption) {
      engine.SetHostIntOption(*value);
    } else {
      (*target)->store(*value);
    }
    return true;
  }
  if (const auto* value = std::get_if<std::int64_t>(&setting)) {
    auto* const* target = std::get_if<std::atomic<std::int64_t>*>(&member);
    if (target == nullptr) return false;
    (*target)->store(*value);
    return true;
  }
  if (const auto* value = std::get_if<std::string>(&setting)) {
    auto* const* target = std::get_if<std::string*>(&member);
    if (target == nullptr) return false;
    **target = *value;
    return true;
  }
  return false;
}

}  // namespace

std::string PhotoEngine::GetDescriptorJson() {
  json descriptor;
  descriptor["installationIdPrefix"] = productDescriptor.installationIdPrefix;
  descriptor["layerBlendingMode"] = "normal";
  descriptor["layerOutputChannels"] = json::array();
  descriptor["name"] = productDescriptor.name;
  descriptor["registryFolder"] = WideToUtf8(productDescriptor.registryFolder);
  descriptor["renderOutputChannels"] = json::array({"image"});
  return descriptor.dump();
}

std::string PhotoEngine::GetSettingsJson() {
  json settings = json::object();
  WriteRenderOutputChannels(requestedRenderChannels, settings);
  for (const LayerParameter& parameter : productDescriptor.parameters) SettingToJson(parameter, settings);
  return settings.dump();
}

int PhotoEngine::SetSettingsJson(std::string text) {
  requestedRenderChannels.clear();
  const json settings = json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
  text.clear();
  if (settings.is_discarded()) return -1;
  if (!ReadRenderOutputChannels(settings, requestedRenderChannels)) return -1;
  bool applied = false;
  for (const LayerParameter& parameter : productDescriptor.parameters) {
    if (const auto setting = ReadLayerSetting(parameter, settings)) applied |= ApplyLayerSetting(*this, parameter, *setting);
  }
  // A changed strength blends again; a changed portrait scale has changed
  // the tile count, which predicts again.
  if (applied) viewChanged = true;
  return 0;
}

}  // namespace tarsel
