// The host-visible settings as JSON: writing the layer parameters and the
// requested render channels into a settings object, and reading them back
// with every value checked for its kind and range before it is converted.
// Pure functions over nlohmann-json values; the engine applies what they read.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/product_descriptor.h"

namespace tarsel {

// Adds "renderOutputChannels" to `object`: the channels as an array of texts
// in order, or null when there are none.
void WriteRenderOutputChannels(const std::vector<std::string>& channels, nlohmann::json& object);

// When `value` is an object with the key "renderOutputChannels", empties
// `channels` and, when the key's value is an array, appends its elements in
// order. False at the first element that is not a text (those before it stay).
bool ReadRenderOutputChannels(const nlohmann::json& value, std::vector<std::string>& channels);

// Writes the live value of `parameter` under its name, by its kind; false
// (nothing written) for a parameter without name or member, or whose member
// does not match its kind.
bool SettingToJson(const LayerParameter& parameter, nlohmann::json& object);

// A value read for a parameter: a float parameter's number stays a double so
// that the engine can clamp it before narrowing it.
using LayerSetting = std::variant<bool, double, std::string, int, std::int64_t>;

// The value of `parameter`'s key in `object`, converted for the parameter's
// kind: a bool must be a JSON boolean; a float a number or a boolean (NaN
// refused); a text a string; an int a number or a boolean, fractions
// truncated toward zero; a 64-bit integer a number, fractions truncated. A
// number outside the integer's range is a type error like a value of the
// wrong type: none is returned and nothing is converted. None as well when
// the parameter has no name or member or the object lacks its key.
std::optional<LayerSetting> ReadLayerSetting(const LayerParameter& parameter, const nlohmann::json& object);

}  // namespace tarsel
