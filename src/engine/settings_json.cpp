/*
 * Converts layer parameters and requested render channels to and from nlohmann-json values, and
 * nothing in it keeps state. Writing reads each parameter's live member through the pointer its
 * variant holds. Reading checks the JSON type and the target's range before any conversion:
 * IntegerFrom sorts a value by its JSON number kind and hands fractions to TruncatedInto.
 */
#include "engine/settings_json.h"

#include <cmath>
#include <limits>

namespace tarsel {
namespace {

using nlohmann::json;

constexpr const char* kRenderOutputChannels = "renderOutputChannels";

// `value` truncated toward zero when that fits into Integer; none for a
// value outside its range (converting it would be undefined) or NaN.
template <typename Integer>
std::optional<Integer> TruncatedInto(double value) {
  // NaN fails every comparison, so the range check below would let it through; it is refused here
  // first.
  if (std::isnan(value)) return std::nullopt;
  const double truncated = std::trunc(value);
  // Both bounds are powers of two, so they are exact as doubles.
  constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::min());
  // For int, lowest is -2147483648 and beyond is 2147483648: 2147483647.9 truncates to 2147483647
  // and is kept, while 2147483648.0 is refused.
  constexpr double beyond = -lowest;  // the maximum + 1
  if (truncated < lowest || truncated >= beyond) return std::nullopt;
  return static_cast<Integer>(truncated);
}

// A JSON number (or, where allowed, a boolean) as Integer; none when it is
// of another type or out of range.
template <typename Integer>
std::optional<Integer> IntegerFrom(const json& value, bool booleanAllowed) {
  if (value.is_boolean()) {
    if (!booleanAllowed) return std::nullopt;
    return static_cast<Integer>(value.get<bool>() ? 1 : 0);
  }
  // Tested before is_number_integer, which nlohmann also answers true for unsigned values. An
  // unsigned value can never be below the minimum, so only the maximum is checked: 3000000000 is
  // refused for int.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) return std::nullopt;
    return static_cast<Integer>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<Integer>::min() || number > std::numeric_limits<Integer>::max()) {
      return std::nullopt;
    }
    return static_cast<Integer>(number);
  }
  if (value.is_number_float()) return TruncatedInto<Integer>(value.get<double>());
  return std::nullopt;
}

}  // namespace

void WriteRenderOutputChannels(const std::vector<std::string>& channels, json& object) {
  // An empty list is written as null, and reading null empties the list, so an empty list comes
  // back as an empty list.
  object[kRenderOutputChannels] = channels.empty() ? json(nullptr) : json(channels);
}

bool ReadRenderOutputChannels(const json& value, std::vector<std::string>& channels) {
  if (!value.is_object()) return true;
  const auto found = value.find(kRenderOutputChannels);
  if (found == value.end()) return true;
  // The list is emptied before the type check, so a null or other non-array value still leaves it
  // empty and returns true.
  channels.clear();
  if (!found->is_array()) return true;
  for (const json& channel : *found) {
    if (!channel.is_string()) return false;
    channels.push_back(channel.get<std::string>());
  }
  return true;
}

bool SettingToJson(const LayerParameter& parameter, json& object) {
  if (parameter.name.empty()) return false;
  const LayerValue& value = parameter.value;
  switch (parameter.kind) {
    case kLayerBool:
      // A variant that holds another member type falls through to break, and the function returns
      // false.
      if (auto* member = std::get_if<std::atomic<bool>*>(&value)) {
        object[parameter.name] = (*member)->load();
        return true;
      }
      break;
    case kLayerFloat:
      if (auto* member = std::get_if<std::atomic<float>*>(&value)) {
        // Widened to double because JSON numbers are written as doubles; the reader keeps it as a
        // double.
        object[parameter.name] = static_cast<double>((*member)->load());
        return true;
      }
      break;
    case kLayerText:
      if (auto* member = std::get_if<std::string*>(&value)) {
        object[parameter.name] = **member;
        return true;
      }
      break;
    case kLayerInt:
      if (auto* member = std::get_if<std::atomic<int>*>(&value)) {
        object[parameter.name] = (*member)->load();
        return true;
      }
      break;
    case kLayerInt64:
      if (auto* member = std::get_if<std::atomic<std::int64_t>*>(&value)) {
        object[parameter.name] = (*member)->load();
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

std::optional<LayerSetting> ReadLayerSetting(const LayerParameter& parameter, const json& object) {
  // A monostate value means the parameter has no member to set.
  if (parameter.name.empty() || std::holds_alternative<std::monostate>(parameter.value)) return std::nullopt;
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(parameter.name);
  if (found == object.end()) return std::nullopt;
  const json& value = *found;
  switch (parameter.kind) {
    case kLayerBool:
      if (value.is_boolean()) return LayerSetting(value.get<bool>());
      return std::nullopt;
    case kLayerFloat:
      if (value.is_boolean()) return LayerSetting(value.get<bool>() ? 1.0 : 0.0);
      // is_number also covers integer and unsigned JSON values, which get<double> converts.
      if (value.is_number() && !std::isnan(value.get<double>())) return LayerSetting(value.get<double>());
      return std::nullopt;
    case kLayerText:
      if (value.is_string()) return LayerSetting(value.get<std::string>());
      return std::nullopt;
    case kLayerInt:
      // An int parameter accepts true as 1 and false as 0; the 64-bit kind below refuses booleans.
      if (const auto number = IntegerFrom<int>(value, true)) return LayerSetting(*number);
      return std::nullopt;
    case kLayerInt64:
      if (const auto number = IntegerFrom<std::int64_t>(value, false)) return LayerSetting(*number);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace tarsel
