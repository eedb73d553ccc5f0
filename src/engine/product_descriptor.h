// How a tool describes itself: its names, its settings folder and the
// settings a host application may read and write (the layer parameters).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tarsel {

// Kinds of engine member a layer parameter controls.
enum LayerParameterKind : std::int32_t {
  kLayerBool = 1,
  kLayerFloat = 2,
  kLayerText = 3,
  kLayerInt = 4,
  kLayerInt64 = 5,
};

// The engine member behind a parameter. The members are shared with the
// processing threads, hence atomics; the alternative in use matches the kind.
using LayerValue = std::variant<std::monostate, std::atomic<bool>*, std::atomic<float>*, std::string*,
                                std::atomic<int>*, std::atomic<std::int64_t>*>;

struct LayerParameter {
  std::string name;         // key of the setting in the settings JSON
  std::uint32_t code = 0;   // four-character code, for hosts only
  std::int32_t kind = 0;    // LayerParameterKind
  LayerValue value;         // the live engine member
  float defaultValue = 0;   // for hosts only
};

// The live value of a numeric parameter as a double (0 for a text or an
// unbound parameter).
double ReadLayerParameterNumber(const LayerParameter& parameter);

struct ProductDescriptor {
  std::string name;
  std::wstring displayName;
  std::string productId;
  std::wstring registryFolder;  // settings live in the settings folder of this name
  std::string installationIdPrefix;
  std::vector<LayerParameter> parameters;
};

}  // namespace tarsel
